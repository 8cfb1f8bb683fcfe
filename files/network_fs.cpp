/*
 * Asks statfs for the file system's type number and looks it up in a fixed table, giving the name
 * beside it or an empty string.
 */
#include "files/network_fs.h"

#include <sys/vfs.h>

#include <cstdint>

namespace files {
namespace {

struct Kind {
  std::uint32_t magic;
  const char* name;
};

// The magic numbers of linux/magic.h and of the file systems' own headers.
constexpr Kind kNetworkKinds[] = {
    {0x65735546, "FUSE"},     {0x6969, "NFS"},      {0x517B, "SMB/CIFS"},  {0xFF534D42, "SMB/CIFS"},
    {0xFE534D42, "SMB/CIFS"}, {0x00C36400, "Ceph"}, {0x01021997, "9P"},    {0x73757245, "Coda"},
    {0x5346414F, "AFS"},      {0x6B414653, "AFS"},  {0x7461636F, "OCFS2"}, {0x01161970, "GFS2"},
};

}  // namespace

std::string network_file_system(const std::string& path) {
  struct statfs st {};
  if (::statfs(path.c_str(), &st) != 0) return {};
  // The type field's width and sign vary by platform; cut to 32 unsigned bits, a value with its
  // top bit set, such as 0xFF534D42, still matches.
  const auto magic = static_cast<std::uint32_t>(st.f_type);
  for (const Kind& kind : kNetworkKinds)
    if (kind.magic == magic) return kind.name;
  return {};
}

}  // namespace files
