// Fuzz target: the train file reader's time conversion (std::from_chars
// first, strtod for what it does not take whole) against strtod alone.
//
// Input: a flag byte, then the field text (at most the reader's field
// limit). With flag bit 0 every byte of the text is mapped onto the
// characters of decimal and hexadecimal numbers ("0123456789.eE+-xXpP" and
// a few letters), so that most inputs are numbers or near misses; without
// it the bytes are taken as they are, NUL bytes included.
//
// Both conversions must agree on whether the field is a finite time and,
// when it is, on the value bit for bit.
#include <cstring>
#include <string>

#include "data/train.h"
#include "foundation/tabread.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr char kNumberChars[] =
      "0123456789012345678901234567890123456789.eE+-xXpPaAfFinN ";
  Input in(data, size);
  const int flags = in.byte();
  std::string text = in.rest();
  if (text.size() > TrdMaxField) text.resize(TrdMaxField);
  if (flags & 1)
    for (char& c : text)
      c = kNumberChars[static_cast<unsigned char>(c) % (sizeof kNumberChars - 1)];

  double fast = 0, ref = 0;
  const bool ok_fast = tns_time(text.c_str(), text.size(), &fast);
  const bool ok_ref = tns_time_ref(text.c_str(), text.size(), &ref);
  FUZZ_CHECK(ok_fast == ok_ref, "\"%s\": fast %d, strtod %d", text.c_str(), ok_fast, ok_ref);
  if (ok_ref)
    FUZZ_CHECK(std::memcmp(&fast, &ref, sizeof fast) == 0, "\"%s\": fast %a, strtod %a",
               text.c_str(), fast, ref);
  return 0;
}
