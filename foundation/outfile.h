// Output files that replace their target only when the run succeeded, and
// the checks that keep a run from destroying its own input.
//
// A named output that is a regular file, or does not exist yet, is written
// to a temporary file "<target>.tmpXXXXXX" in the target's folder (a
// symbolic link is followed to the file it names). ofl_commit renames every
// such file over its target once the run has succeeded; until then the
// target keeps its earlier contents, and a process that exits without
// committing removes the temporary files on its way out. Any other output
// (a device, a pipe, a name under /dev or /proc such as /dev/stdout) is
// opened directly, as is a target whose folder takes no new file.
//
// Invariants: the pending list holds, in opening order, one entry per
// temporary file that is neither renamed nor removed yet; the stream of an
// entry belongs to the caller, who closes it before ofl_commit. The list is
// process-wide and used by the main thread only.
#pragma once

#include <cstdio>

// Opens the output `name` (not empty) for writing as described above.
// Returns the stream, owned by the caller (closing it does not commit), or
// none when the file cannot be opened.
FILE* ofl_open(const char* name);

// Renames every pending temporary file over its target, in opening order.
// Returns 0; or nonzero when a rename failed, with *failed set to the name
// the caller gave that output; the temporary files not yet renamed are
// then removed. The pending list is empty afterwards.
int ofl_commit(const char** failed);

// Removes every pending temporary file; their targets stay untouched.
void ofl_discard();

// Whether the input `in` and the output `out` are one and the same regular
// file (same device and inode, whatever path or link leads to it). An empty
// name stands for standard input or output, none for no file; a name that
// does not exist is no file. Returns 1 for the same file, else 0.
int ofl_samefile(const char* in, const char* out);

// Flushes and closes standard output. Returns 0, or nonzero when anything
// written to it was lost: its error state, a failed flush, a failed close
// (a descriptor that was never open counts only when there was output).
int ofl_closeout();
