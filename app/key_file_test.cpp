/*
 * Checks read_key_file() on real files, a directory, an endless device and, for "-", a string
 * stream, expecting either the exact bytes or a reason with no bytes.
 */
#include "app/key_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "testing/scratch_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  std::string file;            // in a scratch directory holding the files below
  std::string expected_keys;   // when no error is expected
  std::string expected_error;  // a part of the reason; empty when the read must succeed
};

// The explicit length 7 matters in the "bytes" file and its case: without it the string would end
// at the NUL and hold just "1".
TEST(KeyFile, ReadsEveryByteOrGivesAReason) {
  files::ScratchDir dir;
  files::put_file("bytes", std::string("1\0\xff\r\n \x1b", 7));
  files::put_file("empty", "");
  fs::create_directory("folder");
  files::put_file("huge", "");
  // One byte over: 1024 chunks of 64 KiB reach the limit exactly and pass, and only the next read,
  // of a single byte, is refused.
  fs::resize_file("huge", kMaxKeyFileBytes + 1);  // sparse: costs no disk
  const Case cases[] = {
      {"every byte is kept, NUL and 0xFF included", "bytes", std::string("1\0\xff\r\n \x1b", 7),
       ""},
      {"an empty file is an empty script", "empty", "", ""},
      {"a missing file", "missing", "", "cannot read the key file missing"},
      {"a directory opens but cannot be read", "folder", "", "cannot read the key file folder"},
      {"a file past the limit", "huge", "", "the key file huge holds more than 64 MiB"},
      {"a device that never ends", "/dev/zero", "", "holds more than 64 MiB"},
  };
  // No case names "-", so this stream is never read.
  std::istringstream unused;
  for (const Case& c : cases) {
    const KeyFile read = read_key_file(c.file, unused);
    if (c.expected_error.empty()) {
      EXPECT_EQ(read.error, "") << c.name;
      EXPECT_EQ(read.keys, c.expected_keys) << c.name;
    } else {
      EXPECT_NE(read.error.find(c.expected_error), std::string::npos)
          << c.name << ": " << read.error;
      // A refused read hands over no keys, even where 64 MiB had been gathered before the limit.
      EXPECT_EQ(read.keys, "") << c.name;
    }
  }
}

TEST(KeyFile, DashReadsTheStandardInputStream) {
  std::istringstream in(std::string("2\njo\0\n", 6));
  const KeyFile read = read_key_file("-", in);
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.keys, std::string("2\njo\0\n", 6));
}

}  // namespace
}  // namespace app
