#pragma once
// Whether a folder is on a network file system, told by the kind of file system statfs gives:
// there another computer's rename may not be seen at once, so names are checked against the
// server before a file is trusted (files/record_file.cpp), and `zjmail check` notes it.

#include <string>

namespace files {

// The kind of network file system holding `path` ("FUSE", "NFS", "SMB/CIFS", ...), or empty for
// a local one and when statfs fails. FUSE counts as network: most of what it mounts is.
std::string network_file_system(const std::string& path);

}  // namespace files
