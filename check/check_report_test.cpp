// The health check's report, word for word, over folders that hold every kind of fault it
// tells: each report is kept in tests/golden/check/ and compared whole, so that a check made
// faster or smaller says exactly what it said before.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "check/check.h"
#include "files/disk.h"
#include "testing/record_bytes.h"
#include "testing/scratch_dir.h"

namespace checking {
namespace {

namespace fs = std::filesystem;
using files::put_file;
using testing_support::account_image;
using testing_support::message_image;

// The disk as it is, but for the names whose opening or first read fails as a broken disk's
// does, and a listing that fails when told to.
class BrokenNames : public files::Disk {
 public:
  explicit BrokenNames(files::Disk& base) : base_(base) {}

  std::set<std::string, std::less<>> unopenable, unreadable;
  bool unlistable = false;

  files::Status open_read(std::string_view name, std::unique_ptr<files::ReadFile>* file) override {
    if (unopenable.contains(name)) return broken();
    files::Status opened = base_.open_read(name, file);
    if (opened.ok() && unreadable.contains(name)) *file = std::make_unique<Unreadable>();
    return opened;
  }
  files::Status open_append(std::string_view name,
                            std::unique_ptr<files::WriteFile>* file) override {
    return base_.open_append(name, file);
  }
  files::Status open_write(std::string_view name,
                           std::unique_ptr<files::WriteFile>* file) override {
    return base_.open_write(name, file);
  }
  files::Status rename(std::string_view from, std::string_view to) override {
    return base_.rename(from, to);
  }
  files::Status remove(std::string_view name) override { return base_.remove(name); }
  files::Status sync_dir() override { return base_.sync_dir(); }
  files::Status look_up(std::string_view name, files::Entry* entry) override {
    return base_.look_up(name, entry);
  }
  files::Status list_folder(std::vector<files::Entry>* entries) override {
    return unlistable ? broken() : base_.list_folder(entries);
  }

 private:
  static files::Status broken() { return files::Status::error("the disk could not be read"); }
  struct Unreadable : files::ReadFile {
    files::Status read(std::span<std::uint8_t>, std::size_t*) override { return broken(); }
    files::Status read_at(std::uint64_t, std::span<std::uint8_t>, std::size_t*) override {
      return broken();
    }
    files::Status rewind() override { return broken(); }
  };
  files::Disk& base_;
};

void put(const std::string& name, const std::string& bytes, unsigned mode = 0600) {
  put_file(name, bytes);
  ::chmod(name.c_str(), mode);
}

std::string account(const std::string& email) { return account_image("F", "L", email, "pw"); }

std::string welcome(const std::string& to) {
  return message_image(1, to, "Administrator", "WELCOME", "hi");
}

// Its bytes laid over the image at `offset`, for fields without a terminator and bytes after one.
std::string with(std::string image, std::size_t offset, const std::string& bytes) {
  return image.replace(offset, bytes.size(), bytes);
}

// Every account fault of the file and of its addresses, one or more in each record.
void every_account_fault() {
  const std::string records[] = {
      with(account("ann@x.org"), 40, std::string(15, 'C')),  // the city has no terminator
      with(account("eve@x.org"), 85 + 5, "j"),               // a note after the password
      account("bob@x.org"),
      account("BOB@x.org"),  // registered already, letter case aside
      account(".."),         // none of these can name a mailbox file
      account("c@x.org"),    // no inbox, and its inbox is the sent file of the next one
      account("sc@x.org"),
      account("Tempzj"),
      account("zjmail extra"),
      account("a/b@x.org"),
      account(""),
      account("ADMIN"),  // the administrator's mailboxes
      account("sadmin"),
      account("dan@x.org"),  // being removed: its missing inbox is no news
      with(with(with(with(account("z"), 0, std::string(20, 'f')), 20, std::string(20, 'l')), 55,
                std::string(30, 'Z')),
           85, std::string(20, 'p')),
      account("Mixed@Case.Org"),
      account("o'neil b@x.org"),
      account("fifo@x.org"),
      account("hard@x.org"),
      account("garbage@x.org"),
      account("torn@x.org"),
      account("modes@x.org"),
      account("unread@x.org"),
      account("readerr@x.org"),
      account("admin@x.org"),
      account("C@x.org"),  // registered already, and its inbox is another's sent file
      account("SC@x.org"),
      account("Admin"),
      account("s"),  // its inbox is the sent file of the next one
      account("ss"),
      account("SBob@x.org"),  // its sent file is bob's inbox
  };
  std::string file;
  for (const std::string& r : records) file += r;
  put("zjmail.txt", file + std::string(40, 'T'));  // and a torn tail
}

// Mailboxes of accounts and of none, with each fault a mailbox file can have.
void every_mailbox_fault() {
  put("sann@x.org", welcome("ann@x.org"));
  put("seve@x.org", welcome("eve@x.org"));
  ::symlink("/etc/passwd", "sbob@x.org");
  put("ssc@x.org", welcome("sc@x.org"));
  put("sadmin", welcome("admin") + std::string(7, 'A'));
  put("admin", message_image(16, "bob@x.org", "admin", "Hi", "there"));
  put("dan@x.org", message_image(16, "x@x.org", "dan@x.org", "Hi", "there"));
  put("smixed@case.org", welcome("Mixed@Case.Org"));
  ::symlink("smixed@case.org", "mixed@case.org");
  ::mkdir("so'neil b@x.org", 0700);
  ::mkfifo("sfifo@x.org", 0600);
  put("shard@x.org", welcome("hard@x.org"));
  ::link("shard@x.org", "hard-copy");
  put("sgarbage@x.org",
      welcome("garbage@x.org") +
          message_image(16, "garbage@x.org", std::string(30, 'b'), "Hi", "x") +
          message_image(17, "garbage@x.org", "b", std::string(50, 's'), std::string(255, 'y')) +
          with(message_image(18, "garbage@x.org", "b", "Hi", "x"), 2 + 20, "after"));
  put("storn@x.org", welcome("torn@x.org") + std::string(100, 'M'));
  put("smodes@x.org", welcome("modes@x.org"), 0400);
  put("modes@x.org", message_image(16, "a@x.org", "modes@x.org", "Hi", "x"), 0644);
  put("sunread@x.org", welcome("unread@x.org"));
  put("unread@x.org", message_image(16, "a@x.org", "unread@x.org", "Hi", "x"), 0200);
  put("sreaderr@x.org", welcome("readerr@x.org"));
  // Of no account: orphans, and what looks like none.
  put("sgone@x.org", welcome("gone@x.org"), 0644);
  put("gone@x.org", message_image(16, "a@x.org", std::string(30, 'g'), "Hi", "x"));
  put("odd@x.org", std::string(100, 'o'));
  ::symlink("sann@x.org", "sym@x.org");
  ::mkdir("dir@x.org.d", 0700);
  put("SGONE@X.ORG", welcome("gone@x.org"));
  put("sa.very.long.name.of.no.one@x.org", welcome("gone@x.org"));
  put("tab\t@x.org", welcome("gone@x.org"));
  put("notes", "not a mailbox: its name is no address's");
}

// The program's own files: leftovers of rewrites, an interrupted removal, the orphans' folder.
void every_own_file_fault() {
  put("Tempzj", welcome("ann@x.org"));
  put("remacc.txt", account("ann@x.org"), 0644);
  put("zjmail removal", account("Dan@X.org"));
  ::mkdir("zjmail orphans", 0755);
}

void every_fault() {
  every_account_fault();
  every_mailbox_fault();
  every_own_file_fault();
}

void no_account_file() {
  put("sgone@x.org", welcome("gone@x.org"));
  put("zjmail orphans", "a file where the folder of orphans belongs");
  put("zjmail removal", account("dan@x.org").substr(0, 50));
}

void odd_removal() {
  put("zjmail.txt", account("ann@x.org"));
  put("sann@x.org", welcome("ann@x.org"));
  put("zjmail removal", account("ann@x.org") + account("bob@x.org"));
}

void shared_modes() {
  put("zjmail.txt", account("ann@x.org"), 0660);
  put("sann@x.org", welcome("ann@x.org"), 0600);
  put("ann@x.org", message_image(16, "b@x.org", "ann@x.org", "Hi", "x"), 0666);
  put("sgone@x.org", welcome("gone@x.org"), 0660);
  ::mkdir("zjmail orphans", 0700);
}

// The program's own names on what is no file of its own: the account file is then read as none.
void own_names_on_folders() {
  ::mkdir("zjmail.txt", 0700);
  ::mkdir("zjmail removal", 0700);
  put("sann@x.org", welcome("ann@x.org"));
}

void healthy() {
  put("zjmail.txt", account("ann@x.org") + account("bob@x.org"));
  put("sann@x.org", welcome("ann@x.org"));
  put("sbob@x.org", welcome("bob@x.org"));
  put("bob@x.org", message_image(16, "ann@x.org", "bob@x.org", "Hi", "x"));
}

// The group every file of the shared case is checked against: not the one they are made with.
constexpr unsigned kSharedGroup = 4242;

struct Case {
  const char* name;
  std::function<void()> make;
  bool repair = false;
  FolderModes modes{};
  std::function<void(BrokenNames&)> break_disk = [](BrokenNames&) {};
} const kCases[] = {
    {"every-fault",
     every_fault,
     false,
     {},
     [](BrokenNames& d) {
       d.unopenable = {"sunread@x.org", "unread@x.org"};
       d.unreadable = {"sreaderr@x.org"};
     }},
    {"every-fault-repaired", every_fault, true},
    {"no-account-file", no_account_file},
    {"no-account-file-repaired", no_account_file, true},
    {"odd-removal", odd_removal},
    {"shared-modes", shared_modes, false, {0660, 02770, kSharedGroup}},
    {"own-names-on-folders", own_names_on_folders},
    {"healthy", healthy},
    {"unreadable-account-file",
     every_account_fault,
     false,
     {},
     [](BrokenNames& d) { d.unopenable = {"zjmail.txt"}; }},
    {"unlistable-folder", every_fault, false, {}, [](BrokenNames& d) { d.unlistable = true; }},
};

// The report, the reason of a check that could not be made, and the exit status, as one text.
// The group that files are made with varies from machine to machine: it reads "OWN".
std::string report_of(const Case& c) {
  std::string report, error;
  int status = 0;
  {
    BrokenNames broken(files::disk());
    c.break_disk(broken);
    files::DiskOverride use(broken);
    status = check_folder({c.repair, c.modes}, &report, &error);
  }
  const std::string own = "belongs to group " + std::to_string(::getegid()) + ",";
  for (std::size_t at = 0; (at = report.find(own, at)) != std::string::npos;)
    report.replace(at, own.size(), "belongs to group OWN,");
  return report + "-- error: " + error + "\n-- exit status " + std::to_string(status) + "\n";
}

fs::path golden_path(const std::string& name) {
  return fs::path(ZJMAIL_SOURCE_DIR) / "tests" / "golden" / "check" / (name + ".txt");
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

bool regenerating() {
  const char* value = std::getenv("ZJMAIL_REGENERATE_GOLDEN");
  return value != nullptr && std::string_view(value) == "1";
}

TEST(CheckReport, EveryFaultIsToldWordForWordAsBefore) {
  for (const Case& c : kCases) {
    std::string actual;
    {
      files::ScratchDir dir;
      c.make();
      actual = report_of(c);
    }
    const fs::path golden = golden_path(c.name);
    if (regenerating() || !fs::exists(golden)) {
      const bool missing = !fs::exists(golden);
      write_text(golden, actual);
      EXPECT_FALSE(missing) << "no report kept for " << c.name << ": written to " << golden
                            << "; look it over before it is committed";
      continue;
    }
    const std::string expected = read_text(golden);
    if (actual != expected) write_text(fs::path(golden).replace_extension(".actual.txt"), actual);
    EXPECT_EQ(actual, expected) << c.name << ": the report differs from " << golden;
  }
}

// A report of many blocks is the same whether it is gathered or printed as it is found, and
// every line of it is there, the last block's too.
TEST(CheckReport, AReportOfManyBlocksIsPrintedWhole) {
  files::ScratchDir dir;
  std::string file;
  for (int i = 0; i < 3000; ++i) file += account("user" + std::to_string(i) + "@x.org");
  put("zjmail.txt", file + std::string(9, 'T'));
  std::string report, error;
  EXPECT_EQ(check_folder({}, &report, &error), 1) << error;
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_check({}), 1);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, report);
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 3001);
  EXPECT_TRUE(report.starts_with("zjmail.txt: 321009 bytes are 3000 whole records"));
  EXPECT_TRUE(
      report.ends_with("note: zjmail.txt: record 3000: the account user2999@x.org has no "
                       "inbox suser2999@x.org: its welcome message was never delivered\n"))
      << report.substr(report.size() - 200);
}

// The kept reports are of the folders above and nothing else: a case that went away leaves
// no report standing for it.
TEST(CheckReport, EveryKeptReportHasItsCase) {
  for (const auto& kept : fs::directory_iterator(golden_path("x").parent_path())) {
    const std::string stem = kept.path().stem().string();
    if (stem.ends_with(".actual")) continue;
    bool found = false;
    for (const Case& c : kCases) found = found || stem == c.name;
    EXPECT_TRUE(found) << kept.path();
  }
}

}  // namespace
}  // namespace checking
