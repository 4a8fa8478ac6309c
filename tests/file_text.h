// Reading back, in the tests, what the code under test wrote to a stream or
// a file.
#pragma once

#include <cstdio>
#include <string>

// Everything f holds from its beginning, after flushing it.
inline std::string stream_text(FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  return s;
}

// The contents of the file at path; empty if it cannot be opened.
inline std::string file_text(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    s = stream_text(f);
    std::fclose(f);
  }
  return s;
}

// The text written to a stream since the last call to next(); the stream
// is left at its end, ready for further writes.
class FileText {
 public:
  explicit FileText(FILE* f) : f_(f) {}
  std::string next() {
    std::fflush(f_);
    std::fseek(f_, static_cast<long>(read_), SEEK_SET);
    std::string s;
    for (int c; (c = std::fgetc(f_)) != EOF;) s += static_cast<char>(c);
    read_ += s.size();
    std::fseek(f_, 0, SEEK_END);
    return s;
  }

 private:
  FILE* f_;
  size_t read_ = 0;
};
