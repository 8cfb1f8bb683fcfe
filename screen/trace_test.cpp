// The trace as someone following it sees it while the program runs.

#include "screen/trace.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "screen/device.h"
#include "screen/headless_backend.h"
#include "screen/png_image.h"
#include "testing/scratch_dir.h"

namespace {

// Reads the trace file each time the program waits for a key.
class PeekingBackend : public screen::HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  int read_key() override {
    seen.push_back(files::file_bytes("trace.jsonl"));
    return HeadlessBackend::read_key();
  }
  std::vector<std::string> seen;
};

TEST(Trace, IsOnDiskUpToEveryWaitForAKey) {
  files::ScratchDir dir;
  screen::Trace trace;
  ASSERT_TRUE(trace.open("trace.jsonl").ok());
  PeekingBackend backend("ab");
  screen::Device device(backend, {.font_dirs = {}, .trace = &trace, .snapshot_dir = {}});
  device.initgraph();
  device.outtextxy(10, 10, "drawn");
  device.write("written");
  device.getch();
  device.write("after the key");
  device.getch();

  ASSERT_EQ(backend.seen.size(), 2u);
  const std::string& first = backend.seen[0];
  EXPECT_NE(first.find(R"("text":"drawn")"), std::string::npos) << first;
  EXPECT_TRUE(first.ends_with("{\"op\":\"write\",\"text\":\"written\"}\n")) << first;
  EXPECT_TRUE(backend.seen[1].ends_with("{\"op\":\"write\",\"text\":\"after the key\"}\n"))
      << backend.seen[1];
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// The trace and the snapshots hold what the screens showed: an earlier file under the name is
// made private and emptied, but a link or a second name of another file is never written.
TEST(DebuggingOutputs, AreTheOwnersAloneAndWriteThroughNoLink) {
  files::ScratchDir dir;
  files::put_file("old.jsonl", "earlier run");
  fs::permissions("old.jsonl", fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::others_read);
  files::put_file("elsewhere", "precious");
  fs::create_symlink("elsewhere", "link.jsonl");
  fs::create_hard_link("elsewhere", "second.jsonl");
  {
    screen::Trace trace;
    ASSERT_TRUE(trace.open("old.jsonl").ok());
    EXPECT_EQ(files::file_mode("old.jsonl"), 0600u);
    EXPECT_EQ(files::file_bytes("old.jsonl"), "");
  }
  for (const char* refused : {"link.jsonl", "second.jsonl"}) {
    screen::Trace trace;
    EXPECT_FALSE(trace.open(refused).ok()) << refused;
    EXPECT_FALSE(screen::write_png(refused, screen::Framebuffer{}).ok()) << refused;
  }
  EXPECT_EQ(files::file_bytes("elsewhere"), "precious");
  files::put_file("old.png", "earlier run");
  fs::permissions("old.png", fs::perms::all);
  ASSERT_TRUE(screen::write_png("old.png", screen::Framebuffer{}).ok());
  EXPECT_EQ(files::file_mode("old.png"), 0600u);
  EXPECT_TRUE(screen::read_png("old.png").has_value());
}

}  // namespace
