// The pending replacements of the output files (see outfile.h): the
// temporary files not yet renamed over their targets, and their removal at
// exit and on the signals whose default action ends the process. Used by
// outfile.cpp only.
//
// Invariants: the list holds, in opening order, one entry per temporary
// file; an entry is live from its file's creation until the file is
// renamed or removed, and the folder it was made in is held by a
// descriptor, so that renaming or removing it does not depend on the
// folder's name. Entries are never reused, so that their order stays the
// opening order, until the list is emptied. The list is process-wide and
// used by the main thread only; the signal handler only reads live entries.
#pragma once

#include <sys/types.h>

// The number of entries the list holds.
inline constexpr int OfpMax = 16;

// Whether the list has room for another entry.
bool ofp_room();

// Makes the temporary file of the target `base` in the folder `dir` (a
// descriptor the list takes over, closed on failure too; `folder` is that
// folder as the output was named, ending in a slash, or "") with the
// permissions `mode` (the umask and a default ACL of the folder applied),
// and enters it under the caller's `name` (borrowed, kept until the entry
// ends). The first call sets the removal at exit and on the fatal signals.
// Returns the file's descriptor, owned by the caller, or -1 with errno set
// and nothing entered. Requires ofp_room().
int ofp_create(int dir, const char* folder, const char* base, const char* name, mode_t mode);

// Removes the file of the entry made last and ends the entry.
void ofp_drop_last();

// Puts the live entry entered as `name` in place, its stream closed: the
// file is synced to the disk, renamed over its target, and the folder
// synced (where the process may read it). Returns 0 (also for no such
// entry), or -1 when a step failed: a file that cannot be synced is
// removed and the target stays as it was; a file whose rename fails is
// kept, and the process names it on standard error as it exits ("the
// result is kept in <path>"); a folder that cannot be synced leaves the new
// file in place.
int ofp_keep(const char* name);

// Puts every live entry in place as ofp_keep does, in opening order, and
// empties the list. Returns 0, or -1 when a step failed, with *failed (when
// not null) set to that entry's name; the files not yet renamed are
// removed.
int ofp_commit(const char** failed);

// Removes the file of every live entry and empties the list.
void ofp_discard();
