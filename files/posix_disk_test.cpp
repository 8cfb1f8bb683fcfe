#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "files/disk.h"
#include "testing/scratch_dir.h"

namespace files {
namespace {

namespace fs = std::filesystem;

class PosixDiskTest : public testing::Test {
 protected:
  ScratchDir dir_;
  PosixDisk disk_;
};

TEST_F(PosixDiskTest, MissingFilesAreNotFound) {
  std::unique_ptr<ReadFile> file;
  EXPECT_TRUE(disk_.open_read("none", &file).is_not_found());
  EXPECT_TRUE(disk_.remove("none").is_not_found());
  EXPECT_FALSE(disk_.rename("none", "other").ok());
}

TEST_F(PosixDiskTest, WriteNarrowsALeftoverFileToTheOwner) {
  put_file("tmp", "old");
  fs::permissions("tmp", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  std::unique_ptr<WriteFile> file;
  ASSERT_TRUE(disk_.open_write("tmp", &file).ok());
  ASSERT_TRUE(file->close().ok());
  EXPECT_EQ(file_bytes("tmp"), "");
  EXPECT_EQ(file_mode("tmp"), 0600u);
}

// A link planted under the temporary name must not lead the write to a file elsewhere.
TEST_F(PosixDiskTest, WriteRefusesALink) {
  put_file("target", "precious");
  fs::create_symlink("target", "tmp");
  std::unique_ptr<WriteFile> file;
  EXPECT_FALSE(disk_.open_write("tmp", &file).ok());
  EXPECT_EQ(file_bytes("target"), "precious");
}

TEST_F(PosixDiskTest, AppendWritesAtTheEndEvenAfterTruncate) {
  put_file("box", "abcdef");
  std::unique_ptr<WriteFile> file;
  ASSERT_TRUE(disk_.open_append("box", &file).ok());
  ASSERT_TRUE(file->truncate(3).ok());
  ASSERT_TRUE(file->write(std::vector<std::uint8_t>{'x', 'y'}).ok());
  std::uint64_t size = 0;
  ASSERT_TRUE(file->size(&size).ok());
  ASSERT_TRUE(file->close().ok());
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(file_bytes("box"), "abcxy");
}

TEST_F(PosixDiskTest, RenameReplacesTheTarget) {
  put_file("new", "1");
  put_file("old", "2");
  ASSERT_TRUE(disk_.rename("new", "old").ok());
  EXPECT_EQ(file_bytes("old"), "1");
  EXPECT_FALSE(file_exists("new"));
  EXPECT_TRUE(disk_.sync_dir().ok());
}

}  // namespace
}  // namespace files
