// The --help pages and --version as the program prints them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Output {
  int status = -1;
  std::vector<std::string> lines;
};

// The shell merges standard error into the pipe, so error lines are held to the same checks. The
// output is read to its end before pclose, since a program still writing would otherwise lose its
// reader.
Output run(const std::string& arguments) {
  Output output;
  FILE* pipe = popen((std::string(ZJMAIL_BINARY) + " " + arguments + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return output;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  const int status = pclose(pipe);
  // A program ended by a signal has no exit status and gives -1, as does a failed popen, so
  // neither passes for success.
  output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) output.lines.push_back(line);
  return output;
}

TEST(Help, EveryPageFitsEightyColumnsAndEndsWithTheManual) {
  for (const char* arguments : {"--help", "export --help", "check --help", "--version"}) {
    const Output output = run(arguments);
    EXPECT_EQ(output.status, 0) << arguments;
    // --version prints exactly four lines, the fewest that pass; stopping here also keeps back()
    // below off an empty list.
    ASSERT_GT(output.lines.size(), 3u) << arguments;
    for (const std::string& line : output.lines)
      EXPECT_LE(line.size(), 80u) << arguments << ": " << line;
    if (std::string(arguments) != "--version") {
      EXPECT_EQ(output.lines.back(), "The manual: man zjmail") << arguments;
    }
  }
}

TEST(Version, HasTheNameACopyrightTheLicenceAndNoWarranty) {
  const Output output = run("--version");
  ASSERT_EQ(output.lines.size(), 4u);
  EXPECT_EQ(output.lines[0], std::string("zjmail (ZJ Mail Server) ") + ZJMAIL_VERSION);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(output.lines[1].rfind("Copyright (C) 2026 ", 0), 0u) << output.lines[1];
  EXPECT_EQ(output.lines[2].rfind("License MIT", 0), 0u) << output.lines[2];
  EXPECT_EQ(output.lines[3], "There is NO WARRANTY, to the extent permitted by law.");
}

}  // namespace
