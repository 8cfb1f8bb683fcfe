// An export that runs out of disk leaves OUT as it found it: an mbox added to is cut back, one
// it made is removed, one it replaces is untouched, and the files it wrote into a Maildir are
// gone. OUT lies on a small tmpfs of the test's own, mounted in a mount namespace of its own.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Every file and folder under `root`, with the bytes of each file.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      tree[name + "/"] = "";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      tree[name] = {std::istreambuf_iterator<char>(in), {}};
    }
  }
  return tree;
}

class ExportOnAFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "runs as root only: it mounts a file system";
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    disk_ = folder_.path() / "disk";
    fs::create_directory(disk_);
    ASSERT_EQ(::mount("zjmail-full", disk_.c_str(), "tmpfs", 0, "size=256k,mode=0700"), 0)
        << std::strerror(errno);
    mounted_ = true;
    // Bob's inbox holds far more than the disk: about 2 MB as an mbox, a page a Maildir file.
    std::string inbox;
    for (int n = 0; n < 3000; ++n)
      inbox += message_image(n, "bob@x.org", "ann@x.org", "Note " + std::to_string(n),
                             std::string(200, static_cast<char>('a' + n % 26)));
    folder_.write_file("zjmail.txt", account_image("Bob", "Ray", "bob@x.org", "pw"));
    folder_.write_file("sbob@x.org", inbox);
  }
  void TearDown() override {
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
  }

  ProgramFolder folder_;
  fs::path disk_;
  bool mounted_ = false;
};

TEST_F(ExportOnAFullDisk, LeavesOutAsItFoundIt) {
  const std::string mine = "From ann@x.org Tue Mar  4 09:05:07 2025\nSubject: mine\n\nkeep me\n\n";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* out;
    std::map<std::string, std::string> before;  // what stands on the disk beforehand
    std::string kept;                           // what the failure says of OUT
  };
  const Case cases[] = {
      {"a new mbox", {}, "disk/box", {}, "disk/box, which it had made"},
      {"an mbox added to",
       {"--append"},
       "disk/box",
       {{"box", mine}},
       "disk/box is cut back to its " + std::to_string(mine.size()) + " bytes, as it was"},
      {"an mbox replaced", {"--force"}, "disk/box", {{"box", mine}}, "disk/box is as it was"},
      {"a new Maildir", {"--format=maildir"}, "disk/md", {}, "disk/md, which it had made"},
      {"a Maildir added to",
       {"--format=maildir", "--append"},
       "disk/md",
       {{"md/", ""}, {"md/tmp/", ""}, {"md/new/", ""}, {"md/cur/", ""}, {"md/cur/1:2,S", mine}},
       "disk/md is as it was"},
  };
  for (const Case& c : cases) {
    for (const auto& entry : fs::directory_iterator(disk_)) fs::remove_all(entry.path());
    for (const auto& [name, bytes] : c.before) {
      if (name.ends_with("/"))
        fs::create_directory(disk_ / name);
      else
        std::ofstream(disk_ / name, std::ios::binary) << bytes;
    }
    ASSERT_EQ(tree_of(disk_), c.before) << c.name;
    std::vector<std::string> args = {"export", "--password-stdin"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"bob@x.org", c.out});
    const ProgramRun run = folder_.command(args, "pw\n");
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_NE(run.error_output.find("No space left on device"), std::string::npos)
        << c.name << ": " << run.error_output;
    EXPECT_NE(run.error_output.find(c.kept), std::string::npos)
        << c.name << ": " << run.error_output;
    EXPECT_EQ(tree_of(disk_), c.before) << c.name;
  }
}

}  // namespace
