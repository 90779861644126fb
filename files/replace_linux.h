// What a Linux system adds to the safe replace over the POSIX calls: a
// temporary file without a name until it is complete, the extended
// attributes and ACL that a replaced file hands on to the new one, and the
// umask that shapes a new file's bits. The web page's in-memory file system
// has none of them (replace_linux_web.cpp). Errors come back as errno
// values, for the file seam to turn into its own codes.
#pragma once

#include <sys/types.h>

#include <string>

// The permission bits a file created with 0666 gets, which a temporary file
// (created for its owner alone) takes where it replaces no regular file.
mode_t newFileBits();

// Opens a new file without a name in `folder` for reading and writing, for
// its owner alone, that `nameUnnamedFile` can give a name through /proc.
// False where the file system refuses such files (EOPNOTSUPP, EISDIR,
// EINVAL on old kernels) or /proc cannot reach it: a named temporary file
// is then made instead.
bool createUnnamedFile(const std::string& folder, int& handle);

// Gives the unnamed file open as `handle` the name `path`: 0, or errno
// (EEXIST when the name is taken).
int nameUnnamedFile(int handle, const std::string& path);

// Copies the extended attributes of the `user.` namespace and the access ACL
// (`system.posix_acl_access`, as its raw bytes) of the regular file at
// `from` to the file open as `handle`; `security.*` and `trusted.*` are the
// system's own and stay. False when one of them cannot be copied.
bool copyKeptAttributes(const std::string& from, int handle);
