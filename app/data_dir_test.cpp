/*
 * Checks the choice of the per-user folder, the making of private folders and the change into a
 * data folder. The last two work on real files in a scratch folder, which is also the current
 * directory while it exists, so relative names and scratch.path() lead to the same place.
 */
#include "app/data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/scratch_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Calls the overload that takes both values as arguments, so the result does not depend on the
// environment of the test run. The last case shows that no home is needed once XDG_DATA_HOME is
// absolute.
TEST(PerUserDataDir, FollowsTheBaseDirectoryRules) {
  struct Case {
    const char* xdg_data_home;
    const char* home;
    std::optional<fs::path> expected;
  } cases[] = {
      {"/data", "/home/ann", fs::path("/data/zjmail")},
      {nullptr, "/home/ann", fs::path("/home/ann/.local/share/zjmail")},
      {"", "/home/ann", fs::path("/home/ann/.local/share/zjmail")},
      {"relative/data", "/home/ann", fs::path("/home/ann/.local/share/zjmail")},  // ignored
      {nullptr, nullptr, std::nullopt},
      {nullptr, "", std::nullopt},
      {"/data", nullptr, fs::path("/data/zjmail")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(per_user_data_dir(c.xdg_data_home, c.home), c.expected)
        << (c.xdg_data_home ? c.xdg_data_home : "(unset)") << ", " << (c.home ? c.home : "(unset)");
}

// Keeps the permission bits and drops the file type. A path that cannot be examined gives 0, which
// matches none of the modes expected below.
unsigned mode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(MakePrivateDirs, MakesEveryMissingFolderOwnerOnlyAndLeavesExistingOnes) {
  files::ScratchDir scratch;
  fs::create_directory("kept");
  // Set explicitly, because the mode of a newly created folder depends on the umask.
  fs::permissions("kept", fs::perms(0755));
  ASSERT_TRUE(make_private_dirs(scratch.path() / "kept/a/b").ok());
  EXPECT_EQ(mode_of("kept"), 0755u);
  EXPECT_EQ(mode_of("kept/a"), 0700u);
  EXPECT_EQ(mode_of("kept/a/b"), 0700u);
  EXPECT_TRUE(make_private_dirs(scratch.path() / "kept/a/b").ok()) << "already there";

  files::put_file("plain", "");
  // mkdir on "plain" reports EEXIST and is passed over; the failure comes one part later, which is
  // why the message names "plain/a".
  const auto blocked = make_private_dirs(scratch.path() / "plain/a");
  EXPECT_FALSE(blocked.ok());
  EXPECT_NE(blocked.message().find("plain/a"), std::string::npos) << blocked.message();
}

TEST(EnterDataDir, EntersAFolderAndRefusesAnythingElse) {
  files::ScratchDir scratch;
  fs::create_directory("mail");
  fs::create_directory_symlink("mail", "link");
  files::put_file("plain", "");
  EXPECT_FALSE(enter_data_dir("missing").ok());
  EXPECT_FALSE(enter_data_dir("plain").ok());
  EXPECT_EQ(fs::current_path(), fs::canonical(scratch.path())) << "a refusal stays where it was";
  ASSERT_TRUE(enter_data_dir("link").ok());  // a link to a folder is the user's own choice
  // The current directory is reported with links resolved, so entering "link" shows up as "mail".
  EXPECT_EQ(fs::current_path(), fs::canonical(scratch.path() / "mail"));
}

}  // namespace
}  // namespace app
