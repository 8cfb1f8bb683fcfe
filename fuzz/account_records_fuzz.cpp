// Account files written elsewhere: any bytes, any length, fields without terminators. Readers
// see whole records only, each field ending inside its width; the user list, the sign-in, a
// message to oneself and the removal run to their end on them; and the removal leaves exactly
// the other accounts' records, whole, the lock file, and no mailbox of the removed account.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rules/account_file.h"
#include "accounts/login.h"
#include "accounts/removal.h"
#include "accounts/signiu.h"
#include "accounts/user_list.h"
#include "app/globals.h"
#include "app/settings.h"
#include "files/dir_lock.h"
#include "files/names.h"
#include "rules/names.h"
#include "fuzz/fuzz_support.h"
#include "mail/listing.h"
#include "testing/scratch_dir.h"

namespace {

using accounts::signiu;
using fuzzing::require;
using fuzzing::terminated_text;

constexpr std::size_t kRecord = signiu::kImageSize;

// The record's texts, each checked to end inside its field.
std::string texts_of(const signiu& r) {
  return terminated_text(r.fname, sizeof r.fname, "fname") + '\0' +
         terminated_text(r.lname, sizeof r.lname, "lname") + '\0' +
         terminated_text(r.city, sizeof r.city, "city") + '\0' +
         terminated_text(r.email, sizeof r.email, "email") + '\0' +
         terminated_text(r.pass, sizeof r.pass, "pass");
}

// Reads the file back and checks every record, and that its image holds the same texts.
std::vector<signiu> read_and_check(std::size_t file_bytes) {
  std::vector<signiu> records;
  signiu into;
  rules::scan_accounts(into, [&](const signiu& r) {
    const signiu again = signiu::from_image(r.image());
    require(texts_of(again) == texts_of(r) && again.ch == r.ch, "an account image round trip");
    records.push_back(r);
    return files::ScanStep::kContinue;
  });
  require(records.size() == file_bytes / kRecord, "a whole account record went unread");
  return records;
}

// What the line editor and `cin >>` can bring in as one word.
bool typeable(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F) return false;
  }
  return true;
}

// The whole records of `bytes` whose address is not `address`, in their order.
std::string kept_records(const std::string& bytes, const char* address) {
  std::string kept;
  for (std::size_t at = 0; at + kRecord <= bytes.size(); at += kRecord) {
    const std::string image = bytes.substr(at, kRecord);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(image.data());
    const signiu r = signiu::from_image(std::span<const std::uint8_t, kRecord>(raw, kRecord));
    if (!rules::same_address(r.email, address)) kept += image;
  }
  return kept;
}

// False when the first record signs in as the administrator, who has no account to remove.
bool sign_in_send_and_remove(const signiu& first, const std::string& bytes) {
  fuzzing::run_with_keys("5\n", [&] { accounts::login(first.email, first.pass); });
  if (std::strcmp(first.email, "admin") == 0 && app::settings().admin_password == first.pass)
    return false;
  // A sign-in names the user, "first last"; the address may be empty.
  require(app::g.nm1[0] != '\0', "the first account could not sign in with its password");
  const std::string address = app::g.ufname;
  if (typeable(address)) {
    fuzzing::run_with_keys(address + "\nHello\nOne line#\nk", [] { app::g.m.compose_mail(); });
  }
  fuzzing::run_with_keys("1\n16\nkkk", mail::read_msg_inbox);
  fuzzing::run_with_keys("1\n16\nkkk", mail::read_msg_sent);
  bool removed = false;
  fuzzing::run_with_keys("k", [&] { removed = accounts::removeacc(); });
  require(removed, "the account could not be removed");
  require(files::file_bytes(rules::kAccountFile) == kept_records(bytes, app::g.delemail),
          "the removal did not keep exactly the other accounts");
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    require(name == rules::kAccountFile || name == files::kLockFile,
            "the mailbox " + name + " outlived its account");
  }
  require(files::file_exists(files::kLockFile), "the removal removed the lock file");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  files::ScratchDir dir;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  files::put_file(rules::kAccountFile, bytes);
  const std::vector<signiu> records = read_and_check(size);
  fuzzing::reset_state();
  fuzzing::run_with_keys("k", accounts::read_newuser);
  if (records.empty()) {
    signiu one;
    std::strcpy(one.email, "jo@x.y");
    require(rules::append_account(one).ok(), "an account could not be added");
    require(files::file_bytes(rules::kAccountFile).size() == kRecord,
            "the incomplete record was not cut off before the new one");
  } else if (!sign_in_send_and_remove(records.front(), bytes)) {
    return 0;
  }
  fuzzing::require_whole_records();
  return 0;
}
