// Mailbox files written elsewhere: any bytes, any length, fields without terminators, any ids.
// The input is split in two: the inbox and the sent file of a registered user. Readers see
// whole records only, each text ending inside its field; the listings, the views, a new
// message and the deletion by id run on them; and a deletion leaves exactly the other records.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rules/account_file.h"
#include "accounts/login.h"
#include "app/globals.h"
#include "files/names.h"
#include "rules/names.h"
#include "fuzz/fuzz_support.h"
#include "mail/listing.h"
#include "rules/mailbox.h"
#include "mail/msg.h"
#include "testing/scratch_dir.h"

namespace {

using fuzzing::require;
using fuzzing::terminated_text;
using mail::msg;

constexpr std::size_t kRecord = msg::kImageSize;
constexpr char kUser[] = "jo@x.y", kPassword[] = "pw", kInbox[] = "sjo@x.y";

std::string texts_of(const msg& m) {
  require(m.date_text().size() <= sizeof m.mdate, "the date reads past its field");
  return terminated_text(m.toid, sizeof m.toid, "toid") + '\0' +
         terminated_text(m.frmid, sizeof m.frmid, "frmid") + '\0' +
         terminated_text(m.sub, sizeof m.sub, "sub") + '\0' +
         terminated_text(m.body, sizeof m.body, "body") + '\0' + m.date_text();
}

msg decode(const std::string& image) {
  const auto* raw = reinterpret_cast<const std::uint8_t*>(image.data());
  return msg::from_image(std::span<const std::uint8_t, kRecord>(raw, kRecord));
}

// The mailbox's whole records, each checked, with a round trip through its image.
std::vector<std::string> read_and_check(const std::string& mailbox) {
  std::vector<std::string> images;
  rules::scan_messages(mailbox, [&](const msg& m) {
    const msg again = msg::from_image(m.image());
    require(texts_of(again) == texts_of(m) && again.msgid == m.msgid, "a message image round trip");
    const auto image = m.image();
    images.emplace_back(image.begin(), image.end());
    return files::ScanStep::kContinue;
  });
  const std::size_t bytes = files::file_bytes(*rules::address_file_name(mailbox)).size();
  require(images.size() == bytes / kRecord, "a whole message record went unread");
  return images;
}

std::string raw_records_without(const std::string& bytes, int id) {
  std::string kept;
  for (std::size_t at = 0; at + kRecord <= bytes.size(); at += kRecord) {
    const std::string image = bytes.substr(at, kRecord);
    if (decode(image).retimsgid() != id) kept += image;
  }
  return kept;
}

// Reads every record of the first one's id, then deletes them; the rest must stay as it was.
void read_and_delete(void (*screen)(), const std::string& mailbox) {
  const std::string file = *rules::address_file_name(mailbox);
  const std::vector<std::string> images = read_and_check(mailbox);
  const int id = images.empty() ? 16 : decode(images.front()).retimsgid();
  const auto matches = std::count_if(images.begin(), images.end(),
                                     [&](const std::string& i) { return decode(i).msgid == id; });
  const std::string id_line = std::to_string(id) + "\n";
  fuzzing::run_with_keys("1\n" + id_line + std::string(matches, 'k'), screen);
  const std::string before = files::file_bytes(file);
  fuzzing::run_with_keys("2\n" + id_line + "k", screen);
  require(files::file_bytes(file) == raw_records_without(before, id),
          "the deletion did not keep exactly the other messages of " + file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  files::ScratchDir dir;
  accounts::signiu user;
  std::strcpy(user.email, kUser);
  std::strcpy(user.pass, kPassword);
  require(rules::append_account(user).ok(), "the account could not be added");
  const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t split = std::min<std::size_t>(data[0] | data[1] << 8, rest.size());
  files::put_file(kInbox, rest.substr(0, split));
  files::put_file(kUser, rest.substr(split));

  fuzzing::reset_state();
  fuzzing::run_with_keys("5\n", [] { accounts::login(kUser, kPassword); });
  require(std::strcmp(app::g.ufname, kUser) == 0, "the user could not sign in");
  fuzzing::run_with_keys(std::string(kUser) + "\nHello\nOne line#\nk",
                         [] { app::g.m.compose_mail(); });
  read_and_delete(mail::read_msg_inbox, kInbox);
  read_and_delete(mail::read_msg_sent, kUser);
  fuzzing::require_whole_records();
  return 0;
}
