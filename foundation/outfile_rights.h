// What a replacing output file takes over from the file it replaces (see
// outfile.h): owner and group, extended attributes with the access ACL,
// and permissions, never a set-ID bit or a file capability. Used by
// outfile.cpp only.
#pragma once

#include <sys/stat.h>

#include <string>

// Gives the new file `fd`, made for the process alone, what the file
// `target` (`st`) it replaces has: owner and group where the process may
// set them, extended attributes and permissions, never a set-ID bit or a
// file capability. The permissions come last, so that the file never gives
// anyone more than the old one did: set after the access ACL they leave it
// as it was (the ACL's mask is the group bits). Returns whether it could;
// otherwise errno says why.
bool ofr_take_over(int fd, const std::string& target, const struct stat& st);
