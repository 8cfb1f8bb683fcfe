// The folder service's request handling fed arbitrary frames (fuzz/folder_service_input.h),
// signed in as a user, as the administrator or not at all, in a scratch folder of two
// accounts and their mail. Every answer must be a well-formed frame of the kinds its request
// is answered with, no answer may show a password but the signed-in user's own, and
// afterwards the health check must find nothing in the folder and every account must be one
// the registration form could have made: whatever a client sends, the folder stays sound.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "check/check.h"
#include "check/folder_check.h"
#include "files/dir_lock.h"
#include "files/fixed_text.h"
#include "folder/requests.h"
#include "folder/session.h"
#include "folder/wire.h"
#include "fuzz/folder_service_input.h"
#include "fuzz/fuzz_support.h"
#include "rules/account_file.h"
#include "rules/delivery.h"
#include "rules/mailbox.h"
#include "rules/names.h"
#include "rules/registration.h"
#include "testing/golden_session.h"
#include "testing/scratch_dir.h"

namespace {

namespace input = fuzzing::service_input;
using folder::wire::Kind;
using folder::wire::Reader;
using fuzzing::require;
using rules::Account;
using rules::Message;

// The clock the golden sessions stamp their mail with: any fixed one would do.
std::tm fixed_now() { return testing_support::golden_clock(); }

Account account(const char* first, const char* email, const char* password) {
  Account a;
  files::set_text(a.fname, first);
  files::set_text(a.lname, "Lee");
  files::set_text(a.city, "Oslo");
  files::set_text(a.email, email);
  files::set_text(a.pass, password);
  return a;
}

void send_mail(const char* from, const char* to, const char* subject) {
  Message m;
  m.setmsgid(16);
  files::set_text(m.toid, to);
  files::set_text(m.frmid, from);
  files::set_text(m.sub, subject);
  files::set_text(m.body, "See you at ten.\nBring the map.");
  m.stamp(fixed_now());
  require(rules::append_for(to, rules::inbox_name(to), m, "the address").ok() &&
              rules::keep_sent_copy(from, false, m).ok(),
          std::string("the seed mail from ") + from + " could not be written");
}

// Two accounts with their welcome messages, and a message each way.
void seed_folder() {
  for (const Account& a : {account("Ann", input::kAnn, input::kAnnPassword),
                           account("Bob", input::kBob, input::kBobPassword)}) {
    const rules::Registered r = rules::register_account(a, fixed_now());
    require(r.account.ok() && r.welcome.ok(),
            "the seed account " + std::string(a.email) + " could not be registered");
  }
  send_mail(input::kAnn, input::kBob, "Lunch");
  send_mail(input::kBob, input::kAnn, "Re: Lunch");
}

// Every finding of the health check, one a line; empty when the folder is sound.
std::string findings_of_folder() {
  checking::Survey survey;
  std::string error;
  bool read = false;
  const base::Status locked = files::with_dir_lock(files::LockSet::whole(), [&] {
    read = checking::survey_folder(checking::FolderModes{}, &survey, &error);
    return base::Status::success();
  });
  require(locked.ok() && read, "the folder could not be surveyed: " + error);
  std::string lines;
  for (const checking::Finding& f : survey.findings.all())
    lines += "  " + checking::Findings::line(f) + "\n";
  return lines;
}

struct SeededFile {
  std::string name;
  std::string bytes;
};

// The files of the seeded folder, made once: each input starts from a copy, which costs far
// less than registering and delivering afresh.
std::vector<SeededFile> seeded_files() {
  files::ScratchDir dir;
  seed_folder();
  // The seeded folder itself must be sound, so that any finding after a conversation is the
  // requests' doing and none need be let pass.
  const std::string findings = findings_of_folder();
  require(findings.empty(), "the seeded folder is not sound:\n" + findings);
  std::vector<SeededFile> out;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    out.push_back(
        {entry.path().filename().string(), files::file_bytes(entry.path().filename().string())});
  return out;
}

// The health check takes any account whose address names files; the service must also keep
// out every record the registration form could not have made.
void require_formed_accounts() {
  Account into;
  rules::scan_accounts(into, [](const Account& a) {
    const base::Status formed = rules::check_new_account(a);
    require(formed.ok(),
            "the account file holds an account the form could not have made: " + formed.message());
    return files::ScanStep::kContinue;
  });
}

// The service stamps every message itself, and a sent copy carries its owner's name: a
// message with a date or, in a sent file, a sender of the client's choosing got past it.
void require_stamped_mail() {
  Message stamped;
  stamped.stamp(fixed_now());
  std::vector<std::string> owners{rules::kAdministratorId};
  Account into;
  rules::scan_accounts(into, [&](const Account& a) {
    owners.push_back(a.email);
    return files::ScanStep::kContinue;
  });
  for (const std::string& owner : owners) {
    const auto sent = rules::mailbox_file(owner);
    if (!sent) continue;  // the health check has told of it
    for (const std::string& mailbox : {rules::inbox_name(owner), owner}) {
      rules::scan_messages(mailbox, [&](const Message& m) {
        require(m.date_text() == stamped.date_text(),
                "a message of " + mailbox + " is dated " + m.date_text());
        require(mailbox != owner || rules::mailbox_file(m.frmid) == *sent,
                "the sent file of " + owner + " holds a message from " + m.frmid);
        return files::ScanStep::kContinue;
      });
    }
  }
}

bool no_password(std::span<const std::uint8_t> account_image) {
  const auto pass = Account::pass_field(account_image.first<Account::kImageSize>());
  return std::all_of(pass.begin(), pass.end(), [](std::uint8_t b) { return b == 0; });
}

// Reads a status for its well-formedness alone.
void status_field(Reader& in) { static_cast<void>(in.status()); }

// Follows the answers to one request at a time and requires each to be the next well-formed
// frame that request may be answered with (folder/wire.h).
class AnswerCheck {
 public:
  void asked(std::span<const std::uint8_t> request) {
    require(answered_ || !asked_, "a request was left half answered");
    asked_ = request.empty() ? std::nullopt : std::optional<Kind>(static_cast<Kind>(request[0]));
    answered_ = false;
    began_ = false;
    opened_ = false;
    announced_ = received_ = 0;
  }

  void answer(const folder::wire::Writer& frame) {
    require(asked_.has_value(), "an answer to no request");
    require(!answered_, "an answer after the whole answer to a request");
    require(frame.size() <= folder::wire::kMaxFrame, "an answer larger than a frame");
    began_ = true;
    Reader in(frame.bytes());
    const Kind kind = in.kind();
    switch (*asked_) {
      case Kind::kHello:
      case Kind::kTag:
      case Kind::kDeliver:
      case Kind::kKeepSent:
      case Kind::kDeleteMessages:
        status_field(in);
        finish(kind == Kind::kDone, in, "kDone with a status");
        return;
      case Kind::kSignOut:
        finish(kind == Kind::kDone, in, "an empty kDone");
        return;
      case Kind::kSignIn:
        return sign_in(kind, in);
      case Kind::kFindAccount: {
        in.u8();
        const auto image = in.image(Account::kImageSize);
        require(image.size() != Account::kImageSize || no_password(image),
                "a looked-up account came with its password");
        finish(kind == Kind::kFound, in, "kFound");
        return;
      }
      case Kind::kStanding:
        finish(kind == Kind::kStandingIs && folder::wire::standing_of(in.u8()), in,
               "kStandingIs with a standing");
        return;
      case Kind::kRegister:
      case Kind::kRemoveAccount:
        status_field(in);
        status_field(in);
        finish(kind == (*asked_ == Kind::kRegister ? Kind::kRegistered : Kind::kRemoved), in,
               "two statuses");
        return;
      case Kind::kScanMessages:
      case Kind::kScanAccounts:
        return scan(kind, in);
      case Kind::kReadMailbox:
        return read(kind, in);
      case Kind::kCheck:
        if (kind == Kind::kReport) return;  // a piece of the report's text
        in.u8();
        status_field(in);
        finish(kind == Kind::kChecked, in, "kReport or kChecked");
        return;
      default:
        require(false, "an answer to a request of no kind");
    }
  }

  // Who each answered sign-in signed in, as its code.
  const std::vector<std::uint8_t>& sign_ins() const { return sign_ins_; }
  bool answered() const { return answered_; }
  bool began() const { return began_; }

 private:
  void finish(bool right_kind, const Reader& in, const char* what) {
    require(right_kind && in.whole(), "the answer to request kind " +
                                          std::to_string(static_cast<int>(*asked_)) + " is not " +
                                          what);
    answered_ = true;
  }

  void sign_in(Kind kind, Reader& in) {
    if (kind == Kind::kWaiting) {
      in.u32();
      require(in.whole(), "a kWaiting that is not a u32");
      return;
    }
    const auto who = folder::wire::sign_in_of(in.u8());
    const auto image = in.image(Account::kImageSize);
    status_field(in);
    finish(kind == Kind::kSignedIn && who, in, "kSignedIn");
    require(*who == rules::SignIn::kUser ||
                std::all_of(image.begin(), image.end(), [](std::uint8_t b) { return b == 0; }),
            "a sign-in that signed in no user answered with an account");
    sign_ins_.push_back(folder::wire::sign_in_code(*who));
  }

  // Whole records of the request's kind; true when the frame was one.
  bool records(Kind kind, Reader& in, std::size_t size) {
    if (kind != Kind::kRecords) return false;
    const auto images = in.rest();
    require(!images.empty() && images.size() % size == 0 &&
                images.size() <= folder::wire::kRecordsPerFrame,
            "a kRecords frame of " + std::to_string(images.size()) + " bytes, not whole " +
                std::to_string(size) + "-byte records");
    if (size == Account::kImageSize)
      for (std::size_t at = 0; at < images.size(); at += size)
        require(no_password(images.subspan(at, size)), "the user list showed a password");
    received_ += images.size() / size;
    return true;
  }

  void scan(Kind kind, Reader& in) {
    const bool accounts = *asked_ == Kind::kScanAccounts;
    if (records(kind, in, accounts ? Account::kImageSize : Message::kImageSize)) return;
    const std::uint8_t opened = in.u8();
    finish(kind == Kind::kEnd && opened <= 1, in, "kRecords or kEnd");
  }

  void read(Kind kind, Reader& in) {
    if (!opened_) {
      const base::Status status = in.status();
      const std::int64_t modified = in.i64(), count = in.i64();
      require(kind == Kind::kMailboxIs && in.whole() && count >= 0,
              "a mailbox read that does not begin with kMailboxIs");
      opened_ = true;
      announced_ = static_cast<std::uint64_t>(count);
      if (!status.ok()) {
        require(modified == 0 && count == 0, "a refused mailbox read with records to come");
        answered_ = true;
      }
      return;
    }
    if (records(kind, in, Message::kImageSize)) return;
    const base::Status status = in.status();
    finish(kind == Kind::kDone, in, "kRecords or kDone");
    require(!status.ok() || received_ == announced_,
            "a mailbox read told " + std::to_string(announced_) + " records and sent " +
                std::to_string(received_));
  }

  std::optional<Kind> asked_;
  bool answered_ = true;
  bool opened_ = false;
  bool began_ = false;
  std::uint64_t announced_ = 0, received_ = 0;
  std::vector<std::uint8_t> sign_ins_;
};

std::vector<std::uint8_t> frame_of(const folder::wire::Writer& w) { return w.bytes(); }

// The conversation: the hello (the target's own or the input's first frame), the opening's
// sign-in, then the input's frames.
std::vector<std::vector<std::uint8_t>> conversation_of(const input::Input& in) {
  std::vector<std::vector<std::uint8_t>> frames;
  auto rest = in.frames.begin();
  if (!in.own_hello)
    frames.push_back(frame_of(folder::wire::Writer(Kind::kHello).u32(folder::wire::kVersion)));
  else if (rest != in.frames.end())
    frames.push_back(*rest++);
  auto sign_in = [&](const char* id, const char* password) {
    frames.push_back(frame_of(folder::wire::Writer(Kind::kSignIn).text(id).text(password)));
  };
  switch (in.signed_in) {
    case input::Opening::kAnn:
      sign_in(input::kAnn, input::kAnnPassword);
      break;
    case input::Opening::kBob:
      sign_in(input::kBob, input::kBobPassword);
      break;
    case input::Opening::kAdministrator:
      sign_in(rules::kAdministratorId, input::kAdminPassword);
      break;
    case input::Opening::kNobody:
      break;
  }
  frames.insert(frames.end(), rest, in.frames.end());
  return frames;
}

// With FOLDER_SERVICE_TRACE set, each answer's kind and bytes go to standard error, to see
// what a failing input (or a new seed) makes the service do.
void trace_answer(const folder::wire::Writer& frame) {
  std::string text;
  for (std::size_t i = 1; i < frame.size() && i < 120; ++i) {
    const auto c = static_cast<char>(frame.bytes()[i]);
    text += c >= ' ' && c < 127 ? c : '.';
  }
  std::fprintf(stderr, "answer %d: %s\n", static_cast<int>(frame.bytes()[0]), text.c_str());
}

// Each input starts from a copy of the seeded folder in a scratch folder of its own.
void copy_seeded_folder() {
  static const std::vector<SeededFile> seeded = seeded_files();
  for (const SeededFile& f : seeded) {
    files::put_file(f.name, f.bytes);
    std::filesystem::permissions(
        f.name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
}

// Serves the frames to one Session, every answer checked.
void converse(const std::vector<std::vector<std::uint8_t>>& frames, AnswerCheck& check) {
  static const bool trace = std::getenv("FOLDER_SERVICE_TRACE") != nullptr;
  folder::NoLimits limits;
  // The administrator's check and repair run in the service as they do there.
  const folder::FolderCheck health = [](bool repair, std::string* report, std::string* error) {
    return checking::check_folder({repair, {}}, report, error);
  };
  folder::Session session({input::kAdminPassword, folder::kDefaultMailboxLimit, health}, limits);
  std::size_t next = 0;
  folder::Conversation talk;
  talk.receive = [&](std::vector<std::uint8_t>* frame) {
    // A socket refuses a frame of no bytes, and ends when the client has no more to say.
    if (next == frames.size() || frames[next].empty())
      return base::Status::error("the client has gone");
    *frame = frames[next++];
    check.asked(*frame);
    return base::Status::success();
  };
  talk.send = [&](const folder::wire::Writer& frame) {
    if (trace) trace_answer(frame);
    check.answer(frame);
    return base::Status::success();
  };
  talk.tag = [](std::string_view) {
    return base::Status::error("this client may not tag its clients");
  };
  folder::serve(talk, session);
  // The service stops at a request that breaks the rules without a word of answer.
  require(check.answered() || !check.began(), "the last request was left half answered");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const base::ClockOverride clock(fixed_now);
  const input::Input in = input::split({data, size});
  files::ScratchDir dir;
  copy_seeded_folder();
  AnswerCheck check;
  converse(conversation_of(in), check);
  // Only the target's own hello is sure to be taken, and so the sign-in after it to be read.
  if (in.signed_in != input::Opening::kNobody && !in.own_hello) {
    const auto expected = in.signed_in == input::Opening::kAdministrator
                              ? rules::SignIn::kAdministrator
                              : rules::SignIn::kUser;
    require(!check.sign_ins().empty() &&
                check.sign_ins().front() == folder::wire::sign_in_code(expected),
            "the opening's sign-in did not sign in");
  }

  const std::string findings = findings_of_folder();
  require(findings.empty(), "the requests left the folder faulty:\n" + findings);
  require_formed_accounts();
  require_stamped_mail();
  return 0;
}
