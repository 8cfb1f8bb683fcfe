// Console output through the screen services, as the trace records it.

#include "screen/graphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "screen/headless_backend.h"
#include "screen/trace.h"
#include "testing/scratch_dir.h"

namespace screen {
namespace {

// The trace of a run that writes `held` to cout, then `text` in the given way, then waits.
std::string trace_of(const std::string& held, const std::string& text,
                     const std::function<void(const std::string&)>& write) {
  Trace trace;
  EXPECT_TRUE(trace.open("trace.jsonl").ok());
  HeadlessBackend backend("k");
  Device device(backend, {.font_dirs = {}, .trace = &trace, .snapshot_dir = {}});
  install(&device);
  cout << held;
  write(text);
  getch();
  install(nullptr);
  return files::file_bytes("trace.jsonl");
}

// A row handed over at once makes the same records as the stream's write and flush: alone when
// nothing is held, in one piece with what is, and split where the held text leaves no room.
TEST(ConsoleOutput, WriteFlushedRecordsWhatTheStreamsWriteAndFlushDo) {
  files::ScratchDir dir;
  for (const std::string& held : {std::string(), std::string("held "), std::string(4090, 'h')}) {
    for (const std::string& text : {std::string("row\n"), std::string(), std::string(12, 'r')}) {
      const std::string by_stream = trace_of(held, text, [](const std::string& t) {
        cout.write(t.data(), static_cast<std::streamsize>(t.size()));
        cout.flush();
      });
      const std::string at_once =
          trace_of(held, text, [](const std::string& t) { write_flushed(t); });
      EXPECT_EQ(at_once, by_stream) << held.size() << " held, " << text.size() << " written";
    }
  }
}

}  // namespace
}  // namespace screen
