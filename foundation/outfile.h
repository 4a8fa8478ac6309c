// Output files that replace their target only once they are written whole,
// and the checks that keep a run from destroying its own input.
//
// How ofl_open opens an output: the first rule that holds decides. Links
// are followed to the file they lead to, so that a link stays a link; as
// many as the kernel follows (40), one more fails to open.
// 1. Through the descriptor: a name that stands for a descriptor of the
//    process (/dev/stdout, /dev/fd/1, /proc/self/fd/1, see fdname.h) is
//    written through a duplicate of that descriptor, with its mode and
//    position; one that is not open for writing cannot be opened.
// 2. Refused: a link in a world-writable sticky folder (/tmp) owned by
//    neither the process nor the folder's owner, and an existing regular
//    file there owned by neither, for root too: what the kernel refuses
//    where fs.protected_symlinks and fs.protected_regular are set, refused
//    whatever the setting, so that a file planted there reads no one's
//    output.
// 3. In place, made where missing, as a shell's redirection opens it: any
//    other name in a folder of /proc, a name whose links cannot be read, a
//    file that is not regular (a device, a pipe), a file with more than one
//    link (so that every name of it sees the new contents), a file the
//    process may not write (opening it then fails), a new file in an
//    append-only folder, and a file whose folder takes no new file or whose
//    attributes the new file may not be given (the step failing for the
//    lasting reasons below).
// 4. Refused: an append-only or immutable file (a redirection's truncation
//    is refused too).
// 5. In place, the file that is there: a file the rename could not
//    replace at the end, namely the root of a mount (a file mounted over
//    its name), a file in an append-only folder, and a file of another user
//    in a sticky folder that the process may not rename over; and a file
//    whose owner and group the new file could not be given, so that no
//    file changes hands.
// 6. Refused: an output past the 16 replacements the module holds between
//    two calls of ofl_commit or ofl_discard (OfpMax in outfile_pending.h).
// 7. Replaced: a regular file with one link, or a name no file has yet, is
//    written to a temporary file in the target's folder, "<target>.tmpXXXXXX",
//    or, where that name would be too long for the folder, the target's name
//    cut short before ".tmpXXXXXX". The new file has the target's owner and
//    group, its permissions without the set-user-ID and set-group-ID bits,
//    and its extended attributes (the access ACL among them) without file
//    capabilities; attributes the process cannot read (trusted.* for
//    anyone but root) and inode flags (chattr) are not carried over. A
//    target that does not exist gets the permissions any new file gets in
//    that folder (the umask, or the folder's default ACL). ofl_keep puts
//    such a file in place once the caller has closed it: synced to the
//    disk, renamed over its target, its folder synced. Until then the
//    target keeps its earlier contents, and a process that exits, or is
//    ended by a signal it can catch whose default action ends it, removes
//    the temporary files not yet renamed.
// A step of a replacement that fails (the temporary file, what it takes
// over) for a lasting refusal (no right to add a name or to set an
// attribute, no temporary name that fits) leaves the target to rule 3; for
// any other reason (no descriptor, space, inode or memory left, an I/O
// error, a read-only file system) the output cannot be opened, and the
// target stays as it was. Outputs written in place or through a
// descriptor are not synced.
#pragma once

#include <cstdio>

// Opens the output `name` (not empty) for writing as described above.
// Returns the stream, owned by the caller (closing it does not keep it), or
// none when the file or its temporary file cannot be opened.
FILE* ofl_open(const char* name);

// Puts the output opened as `name` in place, its stream closed: its
// temporary file is synced, renamed over the target, and the folder synced
// (an output opened in place is there already). Returns 0, or nonzero when
// a step failed: a file that cannot be synced is removed, the target as it
// was; a file whose rename fails (a reason not foreseen at open) is kept,
// and the process names it on standard error as it exits ("the result is
// kept in <path>"); a folder that cannot be synced leaves the new file in
// place but not known to last. A folder the process may not read is not
// synced.
int ofl_keep(const char* name);

// Puts every pending temporary file in place as ofl_keep does, in opening
// order. Returns 0; or nonzero when a step failed, with *failed set to the
// name the caller gave that output; the temporary files not yet renamed
// are then removed. The pending list is empty afterwards.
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
