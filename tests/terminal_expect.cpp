// Checks a capture of the terminal against the trace of the run it shows, for the test that
// drives the real program in tmux.
//   terminal_expect TRACE CAPTURE   every text of the trace's last screen at its place in the
//                                   capture (one line a row); exit 0, or 1 with a line for each
//                                   text that is not
//   terminal_expect --list TRACE    the texts and their places, for looking at them
// A trace still being written may end in a partial line; it is left out.

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "testing/screen_expectations.h"

namespace {

using namespace testing_support;

std::vector<Json> read_trace(const std::string& path) {
  std::vector<Json> trace;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    Json record = Json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (record.is_discarded()) break;
    trace.push_back(std::move(record));
  }
  return trace;
}

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The fonts the program finds: the same driver directory, then the current directory.
std::vector<ExpectedText> expected_from(const std::string& trace_path) {
  screen::FontSet fonts({app::settings_from_environment().settings.driver_dir, "."});
  return expected_texts(read_trace(trace_path), fonts);
}

int list(const std::string& trace_path) {
  for (const ExpectedText& e : expected_from(trace_path))
    std::cout << (e.source == TextSource::kConsole ? "console" : "drawn  ") << " row " << e.row + 1
              << " column " << e.column + 1 << ": " << shown_as_utf8(e.text) << "\n";
  return 0;
}

int check(const std::string& trace_path, const std::string& capture_path) {
  const auto expected = expected_from(trace_path);
  const auto reasons = misplaced_texts(expected, read_lines(capture_path));
  for (const std::string& reason : reasons) std::cout << reason << "\n";
  if (!reasons.empty()) return 1;
  std::cout << expected.size() << " texts in place\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--list") return list(args[1]);
  if (args.size() == 2) return check(args[0], args[1]);
  std::cerr << "usage: terminal_expect TRACE CAPTURE | terminal_expect --list TRACE\n";
  return 2;
}
