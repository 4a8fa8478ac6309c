// A table reader over an in-memory text, for the reader tests.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/tabread.h"

struct Input {
  std::string text;
  FILE* file = nullptr;
  TabRead* trd = trd_create();

  explicit Input(std::string t, const char* name = "t.txt") : text(std::move(t)) {
    // fmemopen cannot open an empty buffer portably; /dev/null is empty.
    file = text.empty() ? std::fopen("/dev/null", "rb") : fmemopen(text.data(), text.size(), "rb");
    trd_open(trd, file, name);
  }
  ~Input() { trd_delete(trd, TrdCloseStream); }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
};
