// Reading back the output of a mining run in the tests: text split into
// lines, and pattern lines in the default format "name name ... (supp)".
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// The lines of a text, without their newlines.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct PatternLine {
  std::vector<std::string> items;  // the names, in the order written
  int supp = -1;                   // the number in parentheses; -1 if none
};

// The words of a line up to the first that opens a parenthesis are the
// names; that word gives the support.
inline PatternLine parse_pattern_line(const std::string& line) {
  PatternLine p;
  std::istringstream words(line);
  for (std::string w; words >> w;) {
    if (w.front() == '(') {
      p.supp = std::atoi(w.c_str() + 1);
      break;
    }
    p.items.push_back(w);
  }
  return p;
}
