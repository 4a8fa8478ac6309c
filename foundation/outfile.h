// Output files that replace their target only once they are written whole,
// and the checks that keep a run from destroying its own input.
//
// How ofl_open opens an output, one rule after the other (links are
// followed to the file they lead to, so that a link stays a link):
// - Through the descriptor: a name that stands for a descriptor of the
//   process (/dev/stdout, /dev/fd/1, /proc/self/fd/1, see fdname.h) is
//   written through a duplicate of that descriptor, with its mode and
//   position; one that is not open cannot be opened.
// - In place, made where missing: any other name in a folder of /proc, a
//   name whose links do not resolve, a file that is not regular (a device,
//   a pipe), a file with more than one link (so that every name of it sees
//   the new contents), a file the process may not write (opening it then
//   fails), a file whose attributes the new file may not be given, and a
//   file in a folder that takes no new file (no right to add a name, a
//   read-only file system).
// - In place, the file that is there: a file of another user in a sticky
//   folder that the process may not rename over.
// - Replaced: a regular file with one link, or a name no file has yet, is
//   written to a temporary file in the target's folder, "<target>.tmpXXXXXX",
//   or, where that name would be too long for the folder, the target's name
//   cut short before ".tmpXXXXXX". The new file gets the target's
//   permissions without its set-user-ID and set-group-ID bits, its extended
//   attributes (the access ACL among them) without file capabilities, and
//   its owner and group where the process may set them; for a target that
//   does not exist, the permissions any new file gets in that folder (the
//   umask, or the folder's default ACL). ofl_keep renames such a file over
//   its target once the caller has closed it; until then the target keeps
//   its earlier contents, and a process that exits, or is ended by a signal
//   whose default action ends it, removes the temporary files not yet
//   renamed (see outfile_pending.h).
// - Refused: a temporary file that cannot be made for any other reason (no
//   descriptor, space or inode left, no room for an attribute) is a failure
//   to open the output, and the target stays as it was.
#pragma once

#include <cstdio>

// Opens the output `name` (not empty) for writing as described above.
// Returns the stream, owned by the caller (closing it does not keep it), or
// none when the file or its temporary file cannot be opened.
FILE* ofl_open(const char* name);

// Puts the output opened as `name` in place, its stream closed: its
// temporary file is renamed over the target (an output opened directly is
// in place already). Returns 0; or nonzero when the rename failed, and the
// temporary file is then removed, the target as it was.
int ofl_keep(const char* name);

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

// Whether the outputs `a` and `b` are one file: the same regular file by
// any name or link, or two names that no file has yet and that lead to the
// same path once their links are followed and their folders resolved. An
// empty name stands for standard output; devices, pipes and names that do
// not resolve are no file. Returns 1 for one file, else 0.
int ofl_sameoutput(const char* a, const char* b);

// Flushes and closes standard output. Returns 0, or nonzero when anything
// written to it was lost: its error state, a failed flush, a failed close
// (a descriptor that was never open counts only when there was output).
int ofl_closeout();
