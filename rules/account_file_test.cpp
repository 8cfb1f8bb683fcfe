/*
 * Checks address comparison, then scanning, lookup, appending, sign-in and removal on account
 * files whose bytes are built here. The helpers patch record images at fixed offsets, so a case
 * can hold what image() would not write, such as junk after a terminator or a field without one.
 * The tests put these bytes on disk, run the account functions and compare the first names and
 * file sizes that result.
 */
#include "rules/account_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "files/disk.h"
#include "rules/names.h"
#include "testing/faulty_disk.h"
#include "testing/scratch_dir.h"

namespace rules {
namespace {

using Names = std::vector<std::string>;

// The image of an account told apart by its first name; `junk` fills the email field's
// bytes after the terminator, which must take no part in any comparison.
std::string account(const char* name, const char* email, char junk = '\0') {
  Account s;
  std::strcpy(s.fname, name);
  std::strcpy(s.email, email);
  auto image = s.image();
  std::string bytes(image.begin(), image.end());
  for (std::size_t i = 55 + std::strlen(email) + 1; i < 85; ++i) bytes[i] = junk;
  return bytes;
}

// An account whose email field is filled by `bytes` with no terminator, as a file written
// elsewhere may hold it: it reads as the first 29 of them.
std::string unterminated(const char* name, const std::string& bytes) {
  std::string image = account(name, "");
  // `bytes` needs at least 30 characters: fewer would shrink the image below 107 bytes and shift
  // every record after it.
  image.replace(55, 30, bytes.substr(0, 30));
  return image;
}

// The first names of the records in the account file, or nullopt when it cannot be opened.
std::optional<Names> scanned() {
  Account into;
  Names names;
  bool opened = scan_accounts(into, [&](const Account& s) {
    // The name is copied at once, because `s` refers to `into`, which the next record overwrites.
    names.push_back(s.retfname());
    return files::ScanStep::kContinue;
  });
  if (!opened) return std::nullopt;
  return names;
}

TEST(SameAddress, FoldsAsciiLettersOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // The pairs [ and {, @ and the backquote, and 0xE4 and 0xC4 differ by 0x20, just as a small
  // letter and its capital do, so folding by that bit alone would wrongly match them.
  const Case cases[] = {
      {"ann@x.y", "ANN@X.Y", true},   {"Ann@x.Y", "aNN@X.y", true},
      {"ann@x.y", "ann@x.yz", false}, {"", "", true},
      {"[a]", "{A}", false},          {"@", "`", false},
      {"\xe4", "\xc4", false},        {"ann", "anm", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_address(c.a, c.b), c.same) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

// The word-at-a-time compare against the rule byte by byte: every pair of byte values at every
// place of addresses of each length up to 17, so each place of a word and of the last,
// overlapping word is tried with letters, neighbours of letters and bytes of 0x80 and above.
TEST(SameAddress, AgreesWithTheRuleForEveryPairOfBytesAtEveryPlace) {
  // The plain rule to compare against: 'a' (97) becomes 65, while 0xE4 stays 228.
  const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  int wrong = 0;
  for (std::size_t length = 1; length <= 17; ++length) {
    // The filler differs in case, so the untouched places match only if they are folded too.
    std::string a(length, 'm'), b(length, 'M');
    for (std::size_t at = 0; at < length; ++at) {
      for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y) {
          a[at] = static_cast<char>(x);
          b[at] = static_cast<char>(y);
          const bool expected = upper(x) == upper(y);
          // About ten million pairs are tried, so mismatches are all counted but only the first
          // five are printed.
          if (same_address(a, b) != expected && ++wrong <= 5)
            ADD_FAILURE() << "bytes " << x << " and " << y << " at " << at << " of " << length;
        }
      }
      // Restores the filler, so that only one place differs from it at a time.
      a[at] = 'm';
      b[at] = 'M';
    }
  }
  EXPECT_EQ(wrong, 0);
}

class AccountFileTest : public testing::Test {
 protected:
  files::ScratchDir dir_;
};

TEST_F(AccountFileTest, Operations) {
  // Fifty bytes are less than a record, so scans must ignore them and a removal must drop them.
  const std::string tail(50, 'T');
  // With no terminator in its 30 bytes the field reads as 29 characters. Cases below keep pointers
  // into both strings, which must therefore outlive them.
  const std::string full_field(30, 'f'), read_as(29, 'f');
  struct Case {
    const char* what;
    std::optional<std::string> file;
    bool stale_temp;
    const char* address;
    std::optional<Names> records;
    std::optional<std::string> found;  // first name of the record found
    Names after_removal;
  };
  const Case cases[] = {
      {"missing file", std::nullopt, false, "a@x.y", std::nullopt, std::nullopt, {}},
      {"empty file", "", false, "a@x.y", Names{}, std::nullopt, {}},
      {"three records and a tail",
       account("A", "a@x.y") + account("B", "b@x.y") + account("C", "c@x.y") + tail,
       false,
       "b@x.y",
       Names{"A", "B", "C"},
       "B",
       {"A", "C"}},
      {"address in capitals",
       account("A", "a@x.y") + account("B", "bo.ek@x.y"),
       false,
       "BO.EK@X.Y",
       Names{"A", "B"},
       "B",
       {"A"}},
      {"stored in capitals",
       account("A", "Bo.Ek@X.y") + account("B", "b@x.y"),
       false,
       "bo.ek@x.Y",
       Names{"A", "B"},
       "A",
       {"B"}},
      {"two records of one address",
       account("A", "a@x.y") + account("D1", "dup@x.y") + account("B", "b@x.y") +
           account("D2", "DUP@x.y") + account("C", "c@x.y"),
       false,
       "dup@x.y",
       Names{"A", "D1", "B", "D2", "C"},
       "D1",
       {"A", "B", "C"}},
      {"junk after the terminator",
       account("A", "a@x.y", 'j') + account("B", "b@x.y", 'k'),
       false,
       "b@x.y",
       Names{"A", "B"},
       "B",
       {"A"}},
      {"an address filling its field without a terminator",
       account("A", "a@x.y") + unterminated("F", full_field) + account("B", "b@x.y"),
       false,
       read_as.c_str(),
       Names{"A", "F", "B"},
       "F",
       {"A", "B"}},
      {"an address longer than a field holds",
       account("A", "a@x.y") + unterminated("F", full_field),
       false,
       full_field.c_str(),
       Names{"A", "F"},
       std::nullopt,
       {"A", "F"}},
      {"address not in the file",
       account("A", "a@x.y") + account("B", "b@x.y"),
       false,
       "z@x.y",
       Names{"A", "B"},
       std::nullopt,
       {"A", "B"}},
      {"stale remacc.txt",
       account("A", "a@x.y") + account("B", "b@x.y"),
       true,
       "a@x.y",
       Names{"A", "B"},
       "A",
       {"B"}},
  };
  for (const Case& c : cases) {
    // A removal leaves an account file even where there was none, so a case without a file needs
    // the previous one's gone.
    std::filesystem::remove(kAccountFile);
    if (c.file) files::put_file(kAccountFile, *c.file);
    // Z and Y are in no expected list: a rewrite that added to a stale temporary file instead of
    // starting it afresh would show in the names and the size.
    if (c.stale_temp) files::put_file(kAccountTemp, account("Z", "a@x.y") + account("Y", "y@y"));
    EXPECT_EQ(scanned(), c.records) << c.what;
    Account into;
    bool found = find_account(into, c.address);
    EXPECT_EQ(found ? std::optional<std::string>(into.retfname()) : std::nullopt, c.found)
        << c.what;
    // Comes after the scan and the lookup because it changes the file. Where there was no file it
    // makes an empty one, so the next scan gives an empty list, not nullopt.
    ASSERT_TRUE(remove_account_records(c.address).ok()) << c.what;
    EXPECT_EQ(scanned(), c.after_removal) << c.what;
    // Two records kept from the case with a tail make 214 bytes, which proves the 50 stray ones
    // gone.
    EXPECT_EQ(files::file_bytes(kAccountFile).size(), 107 * c.after_removal.size()) << c.what;
    EXPECT_FALSE(files::file_exists(kAccountTemp)) << c.what;
  }
}

TEST_F(AccountFileTest, ScanLeavesTheLastRecordReadInTheWorkingRecord) {
  files::put_file(kAccountFile, account("A", "a@x.y") + account("B", "b@x.y"));
  Account into;
  EXPECT_TRUE(scan_accounts(into, [](const Account&) { return files::ScanStep::kContinue; }));
  // The callback never stops the scan, so each record is decoded over the one before and B
  // remains.
  EXPECT_STREQ(into.retfname(), "B");
  EXPECT_FALSE(find_account(into, "none@x.y"));
}

TEST_F(AccountFileTest, AppendedAccountIsFound) {
  Account s;
  std::strcpy(s.fname, "Ann");
  std::strcpy(s.email, "ann@x.y");
  std::strcpy(s.pass, "pw");
  ASSERT_TRUE(append_account(s).ok());
  // Appending does not look for duplicates: the same account twice gives two records.
  ASSERT_TRUE(append_account(s).ok());
  EXPECT_EQ(files::file_bytes(kAccountFile).size(), 2 * 107u);
  // Read and write for the owner alone, as the file holds passwords as typed.
  EXPECT_EQ(files::file_mode(kAccountFile), 0600u);
  Account into;
  ASSERT_TRUE(find_account(into, "ANN@x.y"));
  EXPECT_STREQ(into.retpass(), "pw");
}

TEST_F(AccountFileTest, SignInNeedsAddressAndPasswordOfOneRecord) {
  const auto with_password = [](const char* name, const char* email, const char* pass) {
    std::string bytes = account(name, email);
    // The password field starts at byte 85. Replacing exactly as many bytes as the password has
    // keeps the image at 107, and a shorter password keeps the zeros behind it.
    bytes.replace(85, std::strlen(pass), pass);
    return bytes;
  };
  // A password filling its field without a terminator reads as its first 19 characters.
  files::put_file(kAccountFile, with_password("First", "ann@x.y", "one") +
                                    with_password("Other", "bob@x.y", "two") +
                                    with_password("Second", "ANN@x.y", "two") +
                                    with_password("Full", "cy@x.y", "twenty-characters-pw") +
                                    std::string(50, 'x'));
  // A null `found` means no match. For Ann, "two" must pass over First, whose password is "one",
  // and reach Second; for Bob, "one" must fail although another record has it.
  struct Case {
    const char* address;
    const char* password;
    const char* found;
  } cases[] = {
      {"ann@x.y", "ONE", "First"},
      {"Ann@X.y", "two", "Second"},
      {"ann@x.y", "three", nullptr},
      {"ann@x.y", "", nullptr},
      {"bob@x.y", "one", nullptr},
      {"bob@x.y", "TWO", "Other"},
      {"cy@x.y", "twenty-characters-p", "Full"},
      {"cy@x.y", "twenty-characters-pw", nullptr},
  };
  for (const auto& c : cases) {
    Account into;
    const bool found = find_signin(into, c.address, c.password);
    EXPECT_EQ(found, c.found != nullptr) << c.address << " / " << c.password;
    if (found && c.found) {
      EXPECT_STREQ(into.retfname(), c.found) << c.address << " / " << c.password;
    }
  }
}

// The file is read in blocks that end inside records: an account before, across and after
// such an end is found, and only with its own password.
TEST_F(AccountFileTest, SignInFindsAccountsAcrossTheBlocksOfALargeFile) {
  constexpr int kCount = 3000;  // about 320 KiB
  std::string file;
  for (int i = 0; i < kCount; ++i) {
    std::string bytes =
        account(std::to_string(i).c_str(), ("u" + std::to_string(i) + "@x.y").c_str());
    // Passwords repeat every ten records: record 1224 has "p4x", and the wrong one tried for it
    // below is "p5x", that of its neighbour.
    bytes.replace(85, 3, "p" + std::to_string(i % 10) + "x");
    file += bytes;
  }
  files::put_file(kAccountFile, file);
  // Record 1224 covers bytes 130968 to 131074 and so straddles 131072 (128 KiB); record 2449
  // covers 262043 to 262149 and straddles 262144 (256 KiB). Records 1225 and 2450 are the first to
  // start after those points.
  for (const int i : {0, 1224, 1225, 2449, 2450, kCount - 1}) {
    Account into;
    const std::string address = "U" + std::to_string(i) + "@X.Y";
    ASSERT_TRUE(find_signin(into, address, "p" + std::to_string(i % 10) + "x")) << i;
    EXPECT_STREQ(into.retfname(), std::to_string(i).c_str());
    EXPECT_FALSE(find_signin(into, address, "p" + std::to_string((i + 1) % 10) + "x")) << i;
  }
}

TEST_F(AccountFileTest, FailuresAreToldAndTheFileKept) {
  files::FaultyDisk faulty(files::disk());
  // Declared after `faulty`, so it is destroyed first and the disk it was given outlives it.
  files::DiskOverride use(faulty);
  const std::string old = account("A", "a@x.y");
  files::put_file(kAccountFile, old);
  // A rewrite replaces the account file by a rename, so when that step fails the old file must
  // still stand.
  faulty.fail_next(files::Operation::kRename);
  EXPECT_EQ(remove_account_records("a@x.y").message(),
            "could not rename the temporary file remacc.txt to zjmail.txt: the disk could not be "
            "read or written");
  faulty.fail_next(files::Operation::kWrite, files::Fault::kNoSpace);
  EXPECT_FALSE(append_account(Account{}).ok());
  // One comparison serves both failures: neither the removal nor the append may have changed a
  // byte.
  EXPECT_EQ(files::file_bytes(kAccountFile), old);
}

}  // namespace
}  // namespace rules
