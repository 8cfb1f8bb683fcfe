#include "folder/local_folder.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/faulty_disk.h"
#include "testing/record_bytes.h"
#include "testing/scratch_dir.h"

namespace folder {
namespace {

using testing_support::message_image;

// A network client may keep a copy of a mailbox from before another computer's last appends:
// the listing and the export read what the server holds, to the length the folder lists.
TEST(LocalFolderTest, AMailboxIsReadPastTheClientsOldCopy) {
  files::ScratchDir dir;
  const std::string welcome = message_image(1, "bob@x.org", "Administrator", "WELCOME", "hi");
  const std::string sent = message_image(16, "bob@x.org", "ann@x.org", "Hi", "body");
  files::put_file("sbob@x.org", welcome + sent);
  files::put_file("old copy", welcome);
  files::FaultyDisk faulty(files::disk());
  files::DiskOverride use(faulty);
  faulty.keep_cached("sbob@x.org", "old copy");
  std::uint64_t listed = 0;
  std::string read;
  const Status status = local().read_mailbox(
      "sbob@x.org",
      [&](std::int64_t, std::uint64_t records) {
        listed = records;
        return ScanStep::kContinue;
      },
      [&](std::span<const std::uint8_t> images) {
        read.append(reinterpret_cast<const char*>(images.data()), images.size());
        return ScanStep::kContinue;
      });
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(listed, 2u);
  EXPECT_EQ(read, welcome + sent);
}

}  // namespace
}  // namespace folder
