/*
 * Wraps the real disk in a FaultyDisk, then checks that the folder functions reach it, by its call
 * counts and by the failures it is told to make.
 */
#include "files/folder.h"

#include <gtest/gtest.h>

#include "testing/faulty_disk.h"
#include "testing/scratch_dir.h"

namespace files {
namespace {

// Look-ups and listings go through the disk in force, so a fault disk reaches them too.
TEST(FolderEntries, AreLookedUpAndListedThroughTheDiskInForce) {
  ScratchDir dir;
  put_file("zjmail.txt", "1234");
  // disk() must be read before the override starts, or the wrapper would wrap itself.
  FaultyDisk faulty(disk());
  DiskOverride use(faulty);
  Entry entry;
  ASSERT_TRUE(look_up("zjmail.txt", &entry).ok());
  EXPECT_EQ(entry.size, 4u);
  EXPECT_EQ(entry.kind, EntryKind::kRegular);
  EXPECT_TRUE(look_up("missing", &entry).is_not_found());
  std::vector<Entry> entries;
  ASSERT_TRUE(list_folder(&entries).ok());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "zjmail.txt");
  // The look-up that found nothing counts as well, making two.
  EXPECT_EQ(faulty.calls(Operation::kLookUp), 2);
  EXPECT_EQ(faulty.calls(Operation::kListFolder), 1);

  faulty.fail_next(Operation::kLookUp);
  EXPECT_FALSE(look_up("zjmail.txt", &entry).ok());
  faulty.fail_next(Operation::kListFolder);
  const Status listed = list_folder(&entries);
  EXPECT_FALSE(listed.ok());
  EXPECT_NE(listed.message().find("could not be read"), std::string::npos) << listed.message();
}

}  // namespace
}  // namespace files
