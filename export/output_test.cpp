// Where an export may write: the names it refuses, and that a refusal leaves everything as it was.

#include "export/output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>

#include "testing/scratch_dir.h"

namespace exporting {
namespace {

using files::file_bytes;
using files::put_file;

// The text the tests write, "From\n", is five bytes long, so its one message ends at offset 5.
constexpr std::array<MessageEnd, 1> kOneMessage = {{{5, 0}}};

using Opener = Status (*)(const std::string&, Existing, std::unique_ptr<Output>*);

// Opens `path` with `open` and writes one message to it.
Status write_one(Opener open, const std::string& path, Existing existing) {
  // Nothing is written unless the open succeeded, and the first failure is the status returned, so
  // a test sees the refusal itself.
  std::unique_ptr<Output> out;
  Status status = open(path, existing, &out);
  if (status.ok()) status = out->write("From\n", kOneMessage);
  if (status.ok()) status = out->finish();
  return status;
}

Status write_mbox(const std::string& path, Existing existing) {
  return write_one(open_mbox, path, existing);
}
Status write_maildir(const std::string& path, Existing existing) {
  return write_one(open_maildir, path, existing);
}

TEST(ExportOutput, AnMboxIsOnlyARegularFileOfOneName) {
  struct Case {
    const char* name;
    std::function<void()> plant;  // what stands under "out" beforehand
    Existing existing;
    const char* refusal;
  };
  // Every case asks to append or to replace, so that the refusal comes from what stands under the
  // name and not from its merely being there.
  const Case cases[] = {
      {"a link replaced", [] { ::symlink("victim", "out"); }, Existing::kReplace, "a link"},
      {"a link added to", [] { ::symlink("victim", "out"); }, Existing::kAppend, "a link"},
      {"a dangling link", [] { ::symlink("nowhere", "out"); }, Existing::kReplace, "a link"},
      {"a second name", [] { ::link("victim", "out"); }, Existing::kReplace, "other names"},
      {"a FIFO added to", [] { ::mkfifo("out", 0600); }, Existing::kAppend, "not a plain file"},
      {"a folder", [] { ::mkdir("out", 0700); }, Existing::kReplace, "a folder"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so that what one planted under out is not in the way of the
    // next.
    files::ScratchDir dir;
    // victim has to exist before plant runs: link() fails without its target, though symlink()
    // would take any name.
    put_file("victim", "another's file\n");
    c.plant();
    const Status status = write_mbox("out", c.existing);
    EXPECT_FALSE(status.ok()) << c.name;
    EXPECT_NE(status.message().find("could not open out: "), std::string::npos) << c.name;
    EXPECT_NE(status.message().find(c.refusal), std::string::npos) << c.name << status.message();
    // Unchanged bytes show that nothing was written through the link or the second name.
    EXPECT_EQ(file_bytes("victim"), "another's file\n") << c.name;
    // Creating a file through a dangling link would make the link's target, so nowhere must still
    // be absent.
    EXPECT_FALSE(std::filesystem::exists("nowhere")) << c.name;
  }
}

TEST(ExportOutput, AnMboxIsMadeNewAddedToOrReplaced) {
  files::ScratchDir dir;
  ASSERT_TRUE(write_mbox("out", Existing::kRefuse).ok());
  EXPECT_EQ(files::file_mode("out"), 0600u);
  EXPECT_NE(write_mbox("out", Existing::kRefuse).message().find("exists"), std::string::npos);
  ASSERT_TRUE(write_mbox("out", Existing::kAppend).ok());
  // The second export puts an empty line before its message, since a From line starts a message
  // only at the start or after a blank line: 5 bytes, 1 and 5 make 11.
  EXPECT_EQ(file_bytes("out"), "From\n\nFrom\n");
  ASSERT_TRUE(write_mbox("out", Existing::kReplace).ok());
  EXPECT_EQ(file_bytes("out"), "From\n");
}

TEST(ExportOutput, AMaildirIsOnlyARealFolderWithRealSubfolders) {
  struct Case {
    const char* name;
    std::function<void()> plant;
    const char* refusal;
  };
  const auto maildir_in = [](const char* path) {
    ::mkdir(path, 0700);
    for (const char* sub : {"/tmp", "/new", "/cur"}) ::mkdir((std::string(path) + sub).c_str(), 0700);
  };
  const Case cases[] = {
      {"the folder a link", [&] { maildir_in("elsewhere"); ::symlink("elsewhere", "md"); },
       "md is a link, not a folder"},
      {"new a link",
       [&] {
         maildir_in("md");
         ::rmdir("md/new");
         // The link's target is resolved from md, the folder the link lies in, hence the leading
         // ../ to reach elsewhere beside it.
         maildir_in("elsewhere");
         ::symlink("../elsewhere/new", "md/new");
       },
       "md is no Maildir to add to: md/new is a link, not a folder"},
      {"no cur", [&] { maildir_in("md"); ::rmdir("md/cur"); }, "md/cur does not exist"},
      {"a file", [] { put_file("md", "x"); }, "md is not a folder"},
  };
  for (const Case& c : cases) {
    files::ScratchDir dir;
    c.plant();
    const Status status = write_maildir("md", Existing::kAppend);
    EXPECT_FALSE(status.ok()) << c.name;
    EXPECT_NE(status.message().find(c.refusal), std::string::npos) << c.name << status.message();
    // is_empty throws on a path that does not exist, so exists is asked first; a case that plants
    // no elsewhere passes here.
    EXPECT_TRUE(!std::filesystem::exists("elsewhere") ||
                std::filesystem::is_empty("elsewhere/new"))
        << c.name;
  }
}

TEST(ExportOutput, AMaildirIsMadeThenAddedTo) {
  files::ScratchDir dir;
  ASSERT_TRUE(write_maildir("md", Existing::kRefuse).ok());
  ASSERT_TRUE(write_maildir("md", Existing::kAppend).ok());
  int messages = 0;
  // The test does not know the files' names, so it walks the folder; two files show that the
  // second export added its own and did not overwrite the first.
  for (const auto& entry : std::filesystem::directory_iterator("md/new")) {
    EXPECT_EQ(file_bytes(entry.path().string()), "From\n");
    ++messages;
  }
  EXPECT_EQ(messages, 2);
  EXPECT_TRUE(std::filesystem::is_empty("md/tmp"));
}

}  // namespace
}  // namespace exporting
