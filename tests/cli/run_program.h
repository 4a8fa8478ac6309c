// Runs a built program as a child process and collects what it wrote.
#pragma once

#include <set>
#include <string>
#include <vector>

struct ProgramRun {
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
  int status = -1;  // exit status, or 128 + signal number if it was killed
};

// Runs `program` with `args` (not including argv[0], which is `program`)
// in the directory `cwd`, feeding `input` to its standard input.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input = "", const std::string& cwd = VSP_FIXTURES);

// Reads a whole file; empty if it cannot be read.
std::string read_file(const std::string& path);

// A fresh, empty directory for output files of one test.
std::string scratch_dir();

// Standard error with every processor time "[<digits>.<two digits>s]" shown
// as "[0.00s]", so that whole runs can be compared line by line.
std::string untimed(const std::string& err);

// The arguments joined by blanks, for failure messages.
std::string joined(const std::vector<std::string>& args);

// Whether `s` ends with `tail`.
bool ends_with(const std::string& s, const std::string& tail);

// The names in a directory, without "." and "..".
std::set<std::string> listing(const std::string& dir);

// Writes `text` to the file `path`; a file that cannot be made fails the test.
void write_text(const std::string& path, const std::string& text);
