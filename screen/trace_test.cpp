// The trace as someone following it sees it while the program runs.

#include "screen/trace.h"

#include <gtest/gtest.h>

#include "screen/device.h"
#include "screen/headless_backend.h"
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
