#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// What may stand under one of the program's names in a folder others can write to. The targets
// are files of the scratch folder, so that a test that follows one harms nothing else.
struct Planted {
  const char* what;
  std::function<void(const char* name)> plant;
};

const Planted kPlanted[] = {
    {"a link to a file", [](const char* name) { fs::create_symlink("target", name); }},
    {"a dangling link", [](const char* name) { fs::create_symlink("nowhere", name); }},
    {"a hard link", [](const char* name) { fs::create_hard_link("target", name); }},
    {"a FIFO", [](const char* name) { ASSERT_EQ(::mkfifo(name, 0600), 0); }},
    {"a link to a device", [](const char* name) { fs::create_symlink("/dev/zero", name); }},
    {"a device", [](const char*) {}},  // the name itself is /dev/zero: see device_or()
    {"a folder", [](const char* name) { fs::create_directory(name); }},
};

std::string device_or(const Planted& p, const char* name) {
  return std::string(p.what) == "a device" ? "/dev/zero" : name;
}

// Nothing but a regular file of its own is read or appended to; none blocks, none is
// not_found, and the file a link leads to keeps its bytes. A write always makes a new file in
// place of what stood there, except where nothing can be removed (a folder, a device).
TEST_F(PosixDiskTest, OnlyARegularFileWithOneNameIsOpened) {
  for (const Planted& p : kPlanted) {
    put_file("target", "precious");
    p.plant("box");
    const std::string name = device_or(p, "box");
    std::unique_ptr<ReadFile> reader;
    const Status read = disk_.open_read(name, &reader);
    EXPECT_FALSE(read.ok() || read.is_not_found()) << p.what;
    EXPECT_EQ(read.message().find("does not exist"), std::string::npos)
        << p.what << ": " << read.message();
    std::unique_ptr<WriteFile> appender;
    const Status append = disk_.open_append(name, &appender);
    EXPECT_FALSE(append.ok() || append.is_not_found()) << p.what;
    EXPECT_EQ(file_bytes("target"), "precious") << p.what;
    EXPECT_FALSE(file_exists("nowhere")) << p.what;
    fs::remove_all("box");
  }
}

TEST_F(PosixDiskTest, RefusalsSayWhatStandsUnderTheName) {
  put_file("target", "precious");
  fs::create_symlink("target", "link");
  fs::create_hard_link("target", "second");
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  fs::create_directory("folder");
  const std::pair<const char*, const char*> cases[] = {
      {"link", "the name is a link, not a file"},
      {"second", "the file has other names"},
      {"fifo", "not a plain file"},
      {"/dev/zero", "not a plain file"},
      {"folder", "the name is a folder, not a file"},
  };
  for (const auto& [name, reason] : cases) {
    std::unique_ptr<ReadFile> reader;
    EXPECT_NE(disk_.open_read(name, &reader).message().find(reason), std::string::npos) << name;
    std::unique_ptr<WriteFile> appender;
    EXPECT_NE(disk_.open_append(name, &appender).message().find(reason), std::string::npos) << name;
  }
}

TEST_F(PosixDiskTest, WriteReplacesWhatStoodUnderTheNameAndTouchesNoOtherFile) {
  for (const Planted& p : kPlanted) {
    if (std::string(p.what) == "a device") continue;  // no name of the folder to replace
    put_file("target", "precious");
    p.plant("tmp");
    std::unique_ptr<WriteFile> file;
    const Status opened = disk_.open_write("tmp", &file);
    if (std::string(p.what) == "a folder") {
      EXPECT_EQ(opened.message(), "the name is a folder, not a file");
    } else {
      ASSERT_TRUE(opened.ok()) << p.what << ": " << opened.message();
      ASSERT_TRUE(file->write(std::vector<std::uint8_t>{'n', 'e', 'w'}).ok());
      ASSERT_TRUE(file->close().ok());
      EXPECT_EQ(fs::symlink_status("tmp").type(), fs::file_type::regular) << p.what;
      EXPECT_EQ(file_bytes("tmp"), "new") << p.what;
    }
    EXPECT_EQ(file_bytes("target"), "precious") << p.what;
    EXPECT_FALSE(file_exists("nowhere")) << p.what;
    fs::remove_all("tmp");
  }
}

TEST_F(PosixDiskTest, AnAppendTellsWhetherItCreatedTheFile) {
  std::unique_ptr<WriteFile> file;
  ASSERT_TRUE(disk_.open_append("box", &file).ok());
  EXPECT_TRUE(file->created());
  EXPECT_EQ(file_mode("box"), 0600u);
  ASSERT_TRUE(file->close().ok());
  ASSERT_TRUE(disk_.open_append("box", &file).ok());
  EXPECT_FALSE(file->created());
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

// A new file large enough that the disk starts on it while it is written (early writeback)
// holds every byte, whether it is flushed midway and written on, flushed and closed, closed
// only, or dropped unclosed.
TEST_F(PosixDiskTest, AFileOfManyMegabytesHoldsEveryByteHoweverItsWritingEnds) {
  enum class End { kSyncedMidwayThenClosed, kSyncedAndClosed, kClosed, kDropped };
  for (const End end :
       {End::kSyncedMidwayThenClosed, End::kSyncedAndClosed, End::kClosed, End::kDropped}) {
    std::string expected;
    {
      std::unique_ptr<WriteFile> file;
      ASSERT_TRUE(disk_.open_write("big", &file).ok());
      for (int piece = 0; piece < 160; ++piece) {  // 10 MiB in pieces of 64 KiB
        std::vector<std::uint8_t> bytes(64 << 10);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = (i * 7 + piece) & 0xFF;
        ASSERT_TRUE(file->write(bytes).ok());
        expected.append(bytes.begin(), bytes.end());
        if (piece == 80 && end == End::kSyncedMidwayThenClosed) {
          ASSERT_TRUE(file->sync().ok());
        }
      }
      if (end == End::kSyncedAndClosed) {
        ASSERT_TRUE(file->sync().ok());
      }
      if (end != End::kDropped) {
        ASSERT_TRUE(file->close().ok());
      }
    }
    EXPECT_TRUE(file_bytes("big") == expected) << static_cast<int>(end);
  }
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
