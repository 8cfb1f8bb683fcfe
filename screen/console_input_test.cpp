// cin and the key readers over a device fed by scripted keys.

#include <gtest/gtest.h>

#include <istream>
#include <limits>
#include <ostream>

#include "screen/graphics.h"
#include "screen/headless_backend.h"

namespace screen {
namespace {

class ConsoleInput : public ::testing::Test {
 protected:
  // Call this before any read, since it installs the device that cin and getch() take their keys
  // from. A second call in the same test starts over with new keys and a blank console.
  void type(const std::string& keys) {
    backend_ = std::make_unique<HeadlessBackend>(keys);
    device_ = std::make_unique<Device>(*backend_, DeviceOptions{});
    install(device_.get());
  }
  // Uninstalls while the device is still alive, so that no pointer to a destroyed one stays behind
  // for the next test.
  void TearDown() override { install(nullptr); }
  std::string row(int r) const { return device_->console().row_text(r); }

  std::unique_ptr<HeadlessBackend> backend_;
  std::unique_ptr<Device> device_;
};

TEST_F(ConsoleInput, WordsAndNumbersLeaveTheRestOfTheLine) {
  type("  42 alice@x.org tail\n7\n");
  short n = 0;
  std::string word;
  ASSERT_TRUE(cin >> n);
  EXPECT_EQ(n, 42);
  ASSERT_TRUE(cin >> word);
  EXPECT_EQ(word, "alice@x.org");
  EXPECT_EQ(cin.get(), ' ');
  ASSERT_TRUE(cin >> word);
  EXPECT_EQ(word, "tail");
  ASSERT_TRUE(cin >> n);  // skips the line end and reads the next line
  EXPECT_EQ(n, 7);
}

TEST_F(ConsoleInput, ANonNumberFailsUntilClearedAndIgnored) {
  type("abc 5\n6\n");
  short n = 0;
  EXPECT_FALSE(cin >> n);
  // Both steps are needed: ignore() extracts nothing while the fail flag is set, and without it
  // the next read would stop at the same 'a'. It discards "abc 5" with its line end, so the read
  // gives 6.
  cin.clear();
  cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  ASSERT_TRUE(cin >> n);
  EXPECT_EQ(n, 6);
}

TEST_F(ConsoleInput, ANumberOutsideSixteenBitsFails) {
  type("40000\n");
  short n = 0;
  EXPECT_FALSE(cin >> n);
}

TEST_F(ConsoleInput, BackspaceErasesTheTypedCharacterBeforeEnter) {
  type("abd\bc\n");
  std::string word;
  ASSERT_TRUE(cin >> word);
  EXPECT_EQ(word, "abc");
  EXPECT_EQ(row(1), "abc");
}

// A tab's width depends on where it starts: from column 2 it covers 7 cells, from column 76 the 5
// left in the row. One Backspace has to undo exactly that many, or the next letter lands in the
// wrong cell.
TEST_F(ConsoleInput, BackspaceOverATabClearsEveryCellTheTabMovedAcross) {
  struct Case {
    const char* name;
    const char* under;  // on row 1 before typing starts
    int column;         // where typing starts, on row 1
    const char* keys;
    std::string row1, row2, line;
  } cases[] = {
      {"tab and letter taken back", "", 1, "a\t\b\b3\n", "3", "", "3"},
      {"tab taken back alone", "", 1, "ab\t\bc\n", "abc", "", "abc"},
      {"two tabs, one taken back", "", 1, "a\t\tb\bx\b\by\n", "a       y", "", "a\ty"},
      {"a tab that wrapped to the next row", "", 75, "x\t\by\n", std::string(74, ' ') + "xy", "",
       "xy"},
      {"a letter that wrapped", "", 80, "pq\b\bz\n", std::string(79, ' ') + "z", "", "z"},
      // What stood in the cells the tab moved across goes too.
      {"over older text", "##########", 1, "a\t\bb\n", "ab      ##", "", "ab"},
  };
  for (const Case& c : cases) {
    type(c.keys);
    // Comes before gotoxy(), because writing moves the cursor.
    device_->write(c.under);
    gotoxy(c.column, 1);
    std::string line;
    std::getline(cin, line);
    EXPECT_EQ(line, c.line) << c.name;
    EXPECT_EQ(row(1), c.row1) << c.name;
    EXPECT_EQ(row(2), c.row2) << c.name;
  }
}

TEST_F(ConsoleInput, TypedTextIsEchoedAtTheCursor) {
  type("hello\n");
  gotoxy(42, 14);
  std::string word;
  cin >> word;
  EXPECT_EQ(row(14), std::string(41, ' ') + "hello");
  EXPECT_EQ(device_->console().row(), 15);
}

TEST_F(ConsoleInput, GetchAndTheFreshLineDoNotSeeWhatCinHolds) {
  type(
      "to@x.org rest\nk"
      "Subject line\n");
  std::string word;
  cin >> word;
  // The read above took its whole line from the keyboard, Enter included, so k is the next key.
  EXPECT_EQ(getch(), 'k');
  EXPECT_EQ(read_fresh_line(), "Subject line");
  EXPECT_EQ(cin.get(), ' ');  // cin still holds the rest of its line
  std::string rest;
  std::getline(cin, rest);
  EXPECT_EQ(rest, "rest");
}

// No Enter follows the digits, so the line is never complete. Standard streams swallow exceptions
// from their buffer unless badbit is in the exception mask, so this also checks that the throw
// gets out through >>.
TEST_F(ConsoleInput, RunningOutOfKeysEndsTheProgramFromInsideARead) {
  type("12");
  short n = 0;
  try {
    cin >> n;
    FAIL() << "the read returned";
  } catch (const ExitRequest& exit) {
    EXPECT_EQ(exit.status, 3);
  }
}

TEST_F(ConsoleInput, ControlKeysOtherThanTabEditNothing) {
  // The literal is split because a \x escape takes in every hex digit that follows, and b is one.
  type(
      "a\x1b"
      "b\tc\n");
  std::string line;
  std::getline(cin, line);
  EXPECT_EQ(line, "ab\tc");
}

}  // namespace
}  // namespace screen
