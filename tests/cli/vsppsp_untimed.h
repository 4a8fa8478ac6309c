// Standard error of the pattern-spectrum program with every processor time
// "[<digits>.<two digits>s]" shown as "[0.00s]", so that whole runs can be
// compared line by line.
#pragma once

#include <cctype>
#include <string>

inline std::string untimed(const std::string& err) {
  auto digit = [&](size_t k) {
    return k < err.size() && std::isdigit(static_cast<unsigned char>(err[k]));
  };
  std::string out;
  for (size_t i = 0; i < err.size();) {
    if (err[i] == '[') {
      size_t j = i + 1;
      while (digit(j)) ++j;
      if (j > i + 1 && err[j] == '.' && digit(j + 1) && digit(j + 2) &&
          err.compare(j + 3, 2, "s]") == 0) {
        out += "[0.00s]";
        i = j + 5;
        continue;
      }
    }
    out += err[i++];
  }
  return out;
}
