// A folder others can write to: under each name the program uses, someone has planted a link
// to a file elsewhere, a dangling link, a hard link, a FIFO, a link to a device or a folder.
// The real program registers, signs in, sends, lists, deletes and removes an account there.
// Every run must end within seconds, change no byte outside the folder (the link targets are
// decoys in a sibling folder), and say on screen that the file cannot be opened or that the work
// failed; a temporary file's name is simply taken over by a new file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/key_script.h"
#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

enum class Kind { kLink, kDanglingLink, kHardLink, kFifo, kDeviceLink, kFolder };
enum class Target { kAccounts, kInbox, kSent, kMailboxTemp, kAccountTemp, kLock, kFont };

constexpr Kind kKinds[] = {Kind::kLink,     Kind::kFifo,       Kind::kDanglingLink,
                           Kind::kHardLink, Kind::kDeviceLink, Kind::kFolder};
constexpr Target kTargets[] = {Target::kAccounts,    Target::kInbox,       Target::kSent,
                               Target::kMailboxTemp, Target::kAccountTemp, Target::kLock,
                               Target::kFont};

const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::kLink:
      return "LinkToAFileElsewhere";
    case Kind::kDanglingLink:
      return "DanglingLink";
    case Kind::kHardLink:
      return "HardLink";
    case Kind::kFifo:
      return "Fifo";
    case Kind::kDeviceLink:
      return "LinkToDevZero";
    case Kind::kFolder:
      return "Folder";
  }
  return "";
}

// The reason the screens give for the refusal.
const char* reason(Kind kind) {
  switch (kind) {
    case Kind::kHardLink:
      return "the file has other names";
    case Kind::kFifo:
      return "not a plain file";
    case Kind::kFolder:
      return "the name is a folder, not a file";
    default:
      return "the name is a link, not a file";
  }
}

constexpr char kUser[] = "jo@x.y", kOther[] = "ann@x.y";
// A face of four glyphs; drawn, it looks nothing like the built-in face the program falls
// back on.
constexpr char kFace[] = "12345  1JZ\n12345  3NVRFRZ\n12345  6JZLFXF\n RLZXZ\n12345  3RRPFTZ\n";

struct Case {
  Kind kind;
  Target target;
};

std::string case_name(const Case& c) {
  static constexpr const char* kTargetNames[] = {"AccountFile", "Inbox",    "SentFile", "Tempzj",
                                                 "Remacc",      "LockFile", "FontFile"};
  return std::string(kind_name(c.kind)) + "Under" + kTargetNames[static_cast<int>(c.target)];
}

std::string test_name(const ::testing::TestParamInfo<Case>& info) { return case_name(info.param); }

// Failures name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << case_name(c); }

// Everything under a folder: names, kinds, modes and bytes, to tell whether a byte changed.
std::string fingerprint(const fs::path& dir) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    std::string line = entry.path().string() + " " + std::to_string(st.st_mode) + " ";
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      line += std::string(std::istreambuf_iterator<char>(in), {});
    }
    entries.push_back(line);
  }
  std::sort(entries.begin(), entries.end());
  std::string all;
  for (const auto& e : entries) all += e + '\n';
  return all;
}

class HostileFolder : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zjmail-decoys-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    decoys_ = pattern;
    fs::create_directory(folder_.path() / "fonts");
    folder_.write_file("zjmail.txt", account_image("Jo", "Li", kUser, "pw") +
                                         account_image("Ann", "Lee", kOther, "pw"));
    folder_.write_file("sjo@x.y", message_image(7, kUser, kOther, "Old", "kept"));
    folder_.write_file("jo@x.y", message_image(8, kOther, kUser, "Sent", "kept"));
  }
  void TearDown() override { fs::remove_all(decoys_); }

  std::string name_of(Target target) const {
    switch (target) {
      case Target::kAccounts:
        return "zjmail.txt";
      case Target::kInbox:
        return "sjo@x.y";
      case Target::kSent:
        return "jo@x.y";
      case Target::kMailboxTemp:
        return "Tempzj";
      case Target::kAccountTemp:
        return "remacc.txt";
      case Target::kLock:
        return "zjmail lock";
      case Target::kFont:
        return "fonts/rowmans.jhf";
    }
    return "";
  }

  // The decoy holds what the name would hold, so that a program following the link would read
  // sensible records and write into them.
  void plant(const Case& c) {
    const fs::path at = folder_.path() / name_of(c.target);
    const fs::path decoy = decoys_ / "decoy";
    const std::string held =
        c.target == Target::kFont ? kFace : folder_.read_file(name_of(c.target));
    std::ofstream(decoy, std::ios::binary) << (held.empty() ? "precious" : held);
    fs::remove(at);
    switch (c.kind) {
      case Kind::kLink:
        fs::create_symlink(decoy, at);
        break;
      case Kind::kDanglingLink:
        fs::create_symlink(decoys_ / "made-through-the-link", at);
        break;
      case Kind::kHardLink:
        fs::create_hard_link(decoy, at);
        break;
      case Kind::kFifo:
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        break;
      case Kind::kDeviceLink:
        fs::create_symlink("/dev/zero", at);
        break;
      case Kind::kFolder:
        fs::create_directory(at);
        break;
    }
  }

  ProgramRun run(const std::string& keys, const std::vector<std::string>& args = {}) {
    ProgramRun r = folder_.start(keys, "", args, {{"ZJMAIL_DRIVER_DIR", fonts()}})
                       .wait_at_most(std::chrono::seconds(10));
    EXPECT_FALSE(r.timed_out) << "the program hung on " << keys;
    // Exit, or the keys ran out where a refusal took the screens another way.
    EXPECT_TRUE(r.status == 1 || r.status == 3) << r.status << ": " << r.error_output;
    return r;
  }

  std::string fonts() const { return (folder_.path() / "fonts").string(); }

  ProgramFolder folder_;
  fs::path decoys_;
};

// The register, the sign-in, sending to oneself (inbox and sent file), listing the inbox and
// deleting from it, listing the sent mail, and removing the account: every file the program
// opens in the folder, each run on its own so that a refusal does not derail the next step.
struct Session {
  ProgramRun registered, mailed, removed;
  bool drew(const std::string& text) const {
    return registered.drew(text) || mailed.drew(text) || removed.drew(text);
  }
  // Whether the console showed the words of `text`, however its lines were broken.
  bool wrote(const std::string& text) const {
    const std::string words = words_of(text);
    for (const ProgramRun* run : {&registered, &mailed, &removed})
      if (words_of(run->console_text()).find(words) != std::string::npos) return true;
    return false;
  }
  static std::string words_of(const std::string& text) {
    std::string words;
    for (const char c : text) {
      const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
      if (!blank)
        words += c;
      else if (!words.empty() && words.back() != ' ')
        words += ' ';
    }
    return words;
  }
};

TEST_P(HostileFolder, TheProgramEndsChangesNothingOutsideAndSaysTheFileCannotBeUsed) {
  const Case c = GetParam();
  plant(c);
  const std::string before = fingerprint(decoys_);
  Session s;
  s.registered = run(splash_key() + register_user("Bo", "bo@x.y") + exit_choice());
  s.mailed = run(splash_key() + sign_in(kUser) + send_mail(kUser, "Hi") + delete_from_inbox(7) +
                 "3\n0\n" + log_out() + exit_choice());
  s.removed = run(splash_key() + sign_in(kUser) + remove_account() + exit_choice());
  EXPECT_EQ(fingerprint(decoys_), before);

  const std::string why = reason(c.kind);
  switch (c.target) {
    case Target::kAccounts:
      EXPECT_TRUE(s.wrote("Registration Failed: Account Not Saved.")) << "registration";
      EXPECT_TRUE(s.drew("Account File Cannot Be Used.")) << "sign-in";
      EXPECT_TRUE(s.wrote(why)) << why;
      break;
    case Target::kInbox:
      EXPECT_TRUE(s.drew("Message Could Not Be Sent."));
      EXPECT_TRUE(s.wrote(why)) << why;
      EXPECT_TRUE(s.wrote("You Have No Mail"));
      break;
    case Target::kSent:
      EXPECT_TRUE(s.drew("No Copy Kept In Sent Mail."));
      EXPECT_TRUE(s.wrote(why)) << why;
      EXPECT_TRUE(s.wrote("You Have No Mail"));
      break;
    case Target::kMailboxTemp:
      // Whatever stood under the name is removed and a new file made; only a folder stays.
      if (c.kind == Kind::kFolder) {
        EXPECT_TRUE(s.wrote("Message Not Deleted")) << s.mailed.console_text();
      } else {
        EXPECT_TRUE(s.wrote(kDeletedReport)) << s.mailed.console_text();
        EXPECT_FALSE(folder_.exists("Tempzj"));
      }
      break;
    case Target::kAccountTemp:
      if (c.kind == Kind::kFolder) {
        EXPECT_TRUE(s.drew("Your Account Could Not Be Deleted."));
      } else {
        EXPECT_TRUE(s.drew(kRemovedReport));
        EXPECT_FALSE(folder_.exists("remacc.txt"));
      }
      break;
    case Target::kLock:
      EXPECT_TRUE(s.wrote("Registration Failed: Account Not Saved."));
      EXPECT_TRUE(s.drew("Message Could Not Be Sent."));
      EXPECT_TRUE(s.drew("Your Account Could Not Be Deleted."));
      EXPECT_TRUE(s.wrote(why)) << why;
      break;
    case Target::kFont:
      EXPECT_TRUE(s.drew(kRemovedReport));  // fonts only change how the screens look
      break;
  }
}

// A refused font file is passed over for the built-in face, as a missing one is; only a second
// name of a regular file is read, which harms nothing.
class HostileFont : public HostileFolder {};

TEST_P(HostileFont, AFontFileThatIsNoRegularFileIsNotUsed) {
  const Case c = GetParam();
  const auto first_picture = [&](const std::string& shots) {
    run(splash_key() + exit_choice(), {"--snapshots=" + shots});
    std::ifstream in(folder_.path() / shots / "00001.png", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string without_font = first_picture("shots-without");
  plant(c);
  const std::string with_planted = first_picture("shots-planted");
  ASSERT_FALSE(without_font.empty());
  if (c.kind == Kind::kHardLink)
    EXPECT_NE(with_planted, without_font);
  else
    EXPECT_EQ(with_planted, without_font);
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const Target target : kTargets)
    for (const Kind kind : kKinds) cases.push_back({kind, target});
  return cases;
}

std::vector<Case> font_cases() {
  std::vector<Case> cases;
  for (const Kind kind : kKinds) cases.push_back({kind, Target::kFont});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Planted, HostileFolder, ::testing::ValuesIn(all_cases()), test_name);
INSTANTIATE_TEST_SUITE_P(Planted, HostileFont, ::testing::ValuesIn(font_cases()), test_name);

}  // namespace
