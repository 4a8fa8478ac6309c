// Names that stand for a descriptor of the process: /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N,
// /proc/<own pid>/fd/N, /proc/<own pid>/task/<tid>/fd/N, and any name whose
// symbolic links lead to one of them. Opening such a name anew would make a
// second open file (truncated, at its start, or a stand-in reopened in the
// other direction); a file named so is read and written through the
// descriptor itself instead, with its mode and position.
//
// An entry of a descriptor folder is a link whose text is the open file's
// path or "pipe:[...]", not a path to follow: a name is followed link by
// link, as text, only until its folder is a descriptor folder.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <string>

// The number of the descriptor that `name` stands for, or -1 for any other
// name (one that does not resolve included). Whether that descriptor is
// open is not checked.
int fdn_number(const char* name);

// The direction of fdn_stream.
inline constexpr int FdnRead = 0;
inline constexpr int FdnWrite = 1;

// Whether the descriptor `fd` is open for reading or writing, as
// `direction` says (open for both counts either way; a descriptor for a
// path alone counts neither way).
bool fdn_opento(int fd, int direction);

// A stream, owned by the caller, over a duplicate of the descriptor `fd`
// for reading or writing, at the descriptor's position and with its mode
// (nothing is truncated). None when `fd` is not open in that direction
// (fdn_opento) or no stream can be made, so that a descriptor that would
// fail every read or write fails at its opening instead.
FILE* fdn_stream(int fd, int direction);

// One step along the symbolic link `path`, as text: `path` becomes the
// link's text, read relative to the link's folder. Returns 1 when it did,
// 0 when `path` is no symbolic link (or names nothing), -1 when the link
// cannot be read. The link walks of this module and of the output files
// take their steps with it.
int fdn_nextlink(std::string& path);

// Whether an entry owned by `owner` in the folder `folder` was planted there
// by a third user: the folder is world-writable and sticky (/tmp), and
// `owner` is neither the process nor the folder's owner. The kernel's rules
// on shared folders (fs.protected_symlinks, fs.protected_regular) refuse to
// follow such a link or to open such a file for an output; the link walks
// and the output files refuse them whatever the setting.
bool fdn_planted(const struct stat& folder, uid_t owner);

// Whether `path`, or a folder on its way, is a link not to be followed: a
// link in a world-writable sticky folder (/tmp) owned by neither the
// process nor the folder's owner, which the kernel refuses to follow where
// fs.protected_symlinks is set, and which the link walks refuse at every
// step whatever the setting (the links within a folder link's text are
// left to the kernel). fdn_number gives -1 for a name whose walk meets one.
bool fdn_refused(const std::string& path);
