// Command-line conventions that both programs share: numbers read right
// after their option letter, text options that take the rest of their
// cluster or the next argument, and the walk over the arguments.
#pragma once

// Integers as strtol reads them with base 0 (decimal, hexadecimal with
// "0x", octal with a leading "0", optional sign). `s` moves past the
// number; without digits the value is 0 and `s` stays where it was.
long cmd_long(const char*& s);

// The same, clamped to the int range (as strtol clamps to long), so that a
// number too large for an int stays too large instead of wrapping.
int cmd_int(const char*& s);

// Absolute value that clamps at INT_MAX instead of overflowing.
int abs_clamped(int v);

// State of one walk over the arguments.
struct CmdWalk {
  const char** pending = nullptr;  // text option waiting for the next argument
  int files = 0;                   // file arguments seen so far

  // A text option takes the rest of its cluster when anything follows its
  // letter, and otherwise the whole next argument.
  void text(const char** target, const char* rest) {
    if (*rest)
      *target = rest;
    else
      pending = target;
  }
};

// Walks argv[1..argc-1] left to right. An argument that a pending text
// option waits for is taken verbatim, even when it begins with "-"; "-"
// followed by anything is an option cluster, handed to cluster(text after
// the "-"); any other argument is file number walk.files (counted from 0),
// handed to file(number, name) with "-" alone as the empty name (a standard
// stream). Both return a Result; the walk stops at the first one with a
// nonzero code or with help set and returns it.
template <class Result, class Cluster, class File>
Result cmd_walk(CmdWalk& walk, int argc, const char* const* argv, Cluster&& cluster, File&& file) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (walk.pending) {
      *walk.pending = arg;
      walk.pending = nullptr;
      continue;
    }
    Result r = (arg[0] == '-' && arg[1] != '\0') ? cluster(arg + 1)
                                                 : file(walk.files++, arg[0] == '-' ? "" : arg);
    if (r.code != 0 || r.help) return r;
  }
  return Result{};
}
