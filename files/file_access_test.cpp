/*
 * Makes files in three ways, by append, by rewrite and by taking the lock, and checks the mode and
 * group each ends up with under several umasks. The sharing setting and the umask belong to the
 * whole process, so the fixture puts both back after each test.
 */
#include "files/file_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "files/dir_lock.h"
#include "files/names.h"
#include "files/record_file.h"
#include "testing/scratch_dir.h"

namespace files {
namespace {

const std::vector<std::uint8_t> kRecord = {'r', 'e', 'c'};

struct Making {
  const char* what;
  const char* name;
  std::function<Status()> make;
};

const Making kMakings[] = {
    {"an append", "box", [] { return append_record("box", kRecord); }},
    {"a rewrite", "box",
     [] { return rewrite_records("box", "Tempzj", 3, [](auto) { return true; }); }},
    {"the lock", kLockFile,
     [] { return with_dir_lock(LockSet::whole(), [] { return Status::success(); }); }},
};

struct Seen {
  unsigned mode;
  gid_t group;
};

Seen seen(const char* name) {
  struct stat st {};
  EXPECT_EQ(::stat(name, &st), 0) << name;
  return {static_cast<unsigned>(st.st_mode & 07777), st.st_gid};
}

// Root may give a file any group, which shows the group is set and not inherited; others can
// only show it with their own.
gid_t a_group_to_share_with() { return ::geteuid() == 0 ? 65534 : ::getegid(); }

class FileAccess : public testing::Test {
 protected:
  // The body runs before dir_ is destroyed, so the scratch folder is cleaned up with the old umask
  // in force again.
  ~FileAccess() override {
    keep_files_private();
    ::umask(old_umask_);
  }
  ScratchDir dir_;
  mode_t old_umask_ = ::umask(0);
};

TEST_F(FileAccess, PrivateFilesAreTheOwnersAloneWhateverTheUmask) {
  // Umask 0000 would let through a mode wider than 0600, and 0077 shows that the owner's bits
  // survive a strict one.
  for (const mode_t umask : {0000, 0077}) {
    for (const auto& making : kMakings) {
      ::umask(umask);
      // Each pass must create its file anew, since a file left by the pass before could carry its
      // mode over.
      std::remove(making.name);
      ASSERT_TRUE(making.make().ok()) << making.what;
      EXPECT_EQ(seen(making.name).mode, 0600u) << making.what << ", umask " << umask;
    }
  }
}

TEST_F(FileAccess, SharedFilesAreTheGroupsToWhateverTheUmask) {
  const gid_t group = a_group_to_share_with();
  share_files_with_group(group);
  // At creation alone, 0077 would cut 0660 to 0600 and 0027 would cut it to 0640, so the test
  // passes only when the mode is set explicitly.
  for (const mode_t umask : {0000, 0077, 0027}) {
    for (const auto& making : kMakings) {
      ::umask(umask);
      std::remove(making.name);
      ASSERT_TRUE(making.make().ok()) << making.what;
      const Seen file = seen(making.name);
      EXPECT_EQ(file.mode, 0660u) << making.what << ", umask " << umask;
      EXPECT_EQ(file.group, group) << making.what;
    }
  }
}

// A file made private before sharing (or by hand) is put right by the next append.
TEST_F(FileAccess, AnAppendSharesAPrivateFileOfItsOwn) {
  ASSERT_TRUE(append_record("box", kRecord).ok());
  ASSERT_EQ(seen("box").mode, 0600u);
  share_files_with_group(a_group_to_share_with());
  ASSERT_TRUE(append_record("box", kRecord).ok());
  EXPECT_EQ(seen("box").mode, 0660u);
  EXPECT_EQ(file_bytes("box"), "recrec");
}

}  // namespace
}  // namespace files
