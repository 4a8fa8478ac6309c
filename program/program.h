// The program layer: what the two programs do alike around the libraries.
// The error routine that ends the process with a message, the end of a
// successful run that puts the output files in place, the refusal of a run
// that would overwrite its own input or one output with another, and the
// writing of a spectrum file with its progress line.
//
// Invariants: prg_init runs first and once; it fixes the program's name
// (the prefix of every message) and its message table for the rest of the
// process. Every failure ends the process through prg_error: nothing is
// torn down before it exits, and the output files not yet put in place are
// removed on the way out, so their targets keep their earlier contents.
#pragma once

#include <cstdio>
#include <initializer_list>

struct PatSpec;

// The codes both programs give the same meaning; their messages take the
// file name: "not enough memory", "cannot open file %s", "write error on
// file %s".
inline constexpr int PrgErrNoMemory = -1;
inline constexpr int PrgErrFileOpen = -2;
inline constexpr int PrgErrFileWrite = -4;

// The message format of an error code (never null).
using PrgErrmsg = const char* (*)(int code);

// Takes the program's name from argv[0] when there is one, `fallback`
// otherwise, and its message table. A negative code below `unknown` is
// reported and ends the process as `unknown`; with `unknown` 0 every code
// stands as it is. Then reopens every closed descriptor among standard
// input, output and error on /dev/null, for neither reading nor writing
// (where the system has no such mode: against the stream's direction), so
// that no file of the run takes its place and every read or write on it
// still fails, by any name of it (/dev/null that cannot be opened:
// PrgErrFileOpen). Returns the name.
const char* prg_init(int argc, char* argv[], const char* fallback, PrgErrmsg errmsg, int unknown);

// Ends the process. A positive code comes with one argument, a ready
// message text (or null for none), and is the exit status. Code 0 exits
// silently with status 0. A negative code selects its message from the
// table, which is formatted with the remaining arguments; the exit status
// is minus the code. Every message goes to standard error on a line of its
// own, as "\n<name>: <message>\n".
[[noreturn]] void prg_error(int code, ...);

// Ends a successful run: standard output is flushed and closed, and only
// then are output files not yet put in place renamed over their targets (a
// failure of either is a write error on "<stdout>" or on the file).
[[noreturn]] void prg_finish();

// Opens a named output file for the writers, before the long work of the
// run, so that an output that cannot be opened ends the run at once: null
// for no name or the empty name (standard output), the process's standard
// output itself for a name that stands for descriptor 1 (/dev/stdout,
// /dev/fd/1, links to them), else the stream of the file, owned by the
// caller. A file that cannot be opened, or a descriptor not open for
// writing, ends the process. Until prg_keep_output the file's target keeps
// its earlier contents.
FILE* prg_open_output(const char* fname);

// Puts the output file `fname` (none or empty: nothing to do) in place once
// its writer has closed it, before its progress line says "done", so that a
// later failure of the run no longer takes it away. A failure is a write
// error on the file and ends the process.
void prg_keep_output(const char* fname);

// Ends the process with error `code` ("output file %s would overwrite input
// file %s") when an output file is one of the input files, before anything
// is read or written. Names may be null (no file) or empty (standard input
// or output, shown as "<stdin>" or "<stdout>"; a name that stands for
// descriptor 1 is standard output too, shown as given). Outputs are tried
// in turn, each against every input.
void prg_refuse_same_files(std::initializer_list<const char*> inputs,
                           std::initializer_list<const char*> outputs, int code);

// Ends the process with the exit status of error `code` and the message
// "output file %s would overwrite output file %s" (the later output, then
// the earlier one) when two outputs are one file, before anything is
// written: one regular file by any name or link, or one path where a file
// that does not exist yet would be made. Outputs are given in the order
// they are written; null is no file, empty is standard output, and so is a
// name that stands for descriptor 1 (named twice, by any of its names,
// standard output is one stream written in turn, not a clash).
void prg_refuse_same_outputs(std::initializer_list<const char*> outputs, int code);

// Writes the spectrum to `out`, what prg_open_output gave for `fname`
// (empty: standard output), with its signature counts multiplied by
// `scale`, between the progress line's "writing %s ... " and
// "[%zu signature(s)] done [%.2fs].", then closes the stream (standard
// output is only flushed) and puts the file in place. A file that cannot be
// written, closed or put in place ends the process.
void prg_write_spectrum(const PatSpec* psp, FILE* out, const char* fname, double scale);
