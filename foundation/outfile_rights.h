// What a replacing output file takes over from the file it replaces (see
// outfile.h): owner and group, extended attributes with the access ACL,
// and permissions, never a set-ID bit or a file capability. Attributes the
// process cannot read and inode flags (chattr) are not among them. Used by
// outfile.cpp only.
#pragma once

#include <sys/stat.h>

#include <string>

// Gives the new file `fd`, made for the process alone, the owner and group
// of the file `st` it replaces. Returns whether it has them now: a process
// that may not give a file away, or a group it is not in, cannot.
bool ofr_keep_owner(int fd, const struct stat& st);

// Gives the new file `fd`, its owner and group kept, what the file `target`
// (`st`) it replaces has besides: extended attributes and permissions,
// never a set-ID bit or a file capability. The permissions come last, so
// that the file never gives anyone more than the old one did: set after
// the access ACL they leave it as it was (the ACL's mask is the group
// bits). Returns whether it could; otherwise errno says why.
bool ofr_take_over(int fd, const std::string& target, const struct stat& st);
