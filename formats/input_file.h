// Checks on the files a user names as input, made before any reader opens
// them for good: what is not a regular file (a folder, a device such as
// /dev/zero, a named pipe, a socket) is refused without being read, so a
// pipe cannot block and a device cannot fill memory; a gzip-compressed file
// is refused by its first two bytes. Symbolic links are followed: a link to
// a regular file is that file. Errors name the file: kIo for what is no
// regular file or cannot be read, kBadInput for compressed or oversized
// content.

#ifndef TARVENHOLM_FORMATS_INPUT_FILE_H_
#define TARVENHOLM_FORMATS_INPUT_FILE_H_

#include <cstdint>
#include <string>

namespace tarvenholm {

// Raises when `path` exists but is not a regular file, or starts with the
// gzip magic bytes 1f 8b. A path that does not exist, cannot be opened or
// is a folder passes, so the reader reports it in its own words. `what` names
// the kind of file in the message: "mesh file", "STEP file".
void CheckInputFile(const std::string& path, const std::string& what);

// The whole content of the regular file at `path`, refused (before it is
// read) when it holds more than `limit` bytes; refused as CheckInputFile
// refuses, and when it cannot be opened or read.
std::string ReadInputFile(const std::string& path, uint64_t limit,
                          const std::string& what);

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_INPUT_FILE_H_
