/*
 * Turns mail folder operations into request frames on one socket, and the frames that come back
 * into results. Calls with a single answer go through ask, which leaves the frame in answer_ for a
 * Reader to take apart; scans and mailbox reads pass batches of records to a visitor through
 * records_until. Fields must be read in the order they have on the wire, and whole() is checked
 * before they are handed out. A failed transfer or an answer of the wrong kind or shape leaves
 * broken_ set, and later requests then fail without being sent.
 */
#include "folder/client.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace folder {
namespace {

using rules::Account;
using rules::Message;
using wire::Kind;
using wire::Reader;
using wire::Writer;

// The image must hold at least kImageSize bytes, since first does not shorten itself to fit.
// Callers come here after whole() has held, or with a slice of exactly one record.
Account account_from(std::span<const std::uint8_t> image) {
  return Account::from_image(image.first<Account::kImageSize>());
}

}  // namespace

Status ClientFolder::broken() const {
  return Status::error(
      "the shared folder cannot be used: the folder service has ended the conversation");
}

// The tests run in order and stop at the first failure, so nothing is awaited after a failed send
// and the kind is read only from a frame that arrived. On success answer_ stays as it is until the
// next frame is received.
bool ClientFolder::ask(const Writer& request, Kind answer) {
  if (broken_) return false;
  broken_ = !wire::send_frame(socket_, request).ok() ||
            !wire::receive_frame(socket_, &answer_).ok() || Reader(answer_).kind() != answer;
  return !broken_;
}

Status ClientFolder::ask_status(const Writer& request) {
  if (!ask(request, Kind::kDone)) return broken();
  return done_status();
}

// An error status in a well-formed answer is the result of the request and leaves the conversation
// usable. Only a malformed answer breaks it.
Status ClientFolder::done_status() {
  Reader reader(answer_);
  Status status = reader.status();
  if (!reader.whole()) {
    broken_ = true;
    return broken();
  }
  return status;
}

// While frames arrive broken_ is set, so a request made by the visitor on this same object fails
// at once instead of taking a frame that belongs to the scan. Reaching the end frame clears it;
// every other way out leaves it set.
bool ClientFolder::records_until(
    Kind end, std::size_t record_size,
    const std::function<ScanStep(std::span<const std::uint8_t>)>& visit) {
  // A visitor that throws (the program ending at a key wait) leaves the rest of the answer
  // unread: the conversation is then out of step for good.
  broken_ = true;
  bool visiting = true;
  while (wire::receive_frame(socket_, &answer_).ok()) {
    Reader reader(answer_);
    if (reader.kind() == end) {
      broken_ = false;
      return true;
    }
    const auto images = reader.rest();
    // With records of 100 bytes, a frame of 300 holds three and is passed on, while one of 250 or
    // of none ends the conversation.
    if (reader.kind() != Kind::kRecords || images.empty() || images.size() % record_size != 0)
      break;
    // Every frame is read to the end even when the visitor has seen enough.
    if (visiting) visiting = visit(images) == ScanStep::kContinue;
  }
  return false;
}

bool ClientFolder::scan(const Writer& request, std::size_t record_size,
                        const std::function<ScanStep(std::span<const std::uint8_t>)>& visit) {
  return scan_blocks(request, record_size, [&](auto images) {
    // The slices stay inside the frame because records_until accepts only whole multiples of
    // record_size. A stop skips the rest of this frame, and returning it keeps later frames from
    // the visitor too.
    for (std::size_t at = 0; at < images.size(); at += record_size)
      if (visit(images.subspan(at, record_size)) == ScanStep::kStop) return ScanStep::kStop;
    return ScanStep::kContinue;
  });
}

bool ClientFolder::scan_blocks(
    const Writer& request, std::size_t record_size,
    const std::function<ScanStep(std::span<const std::uint8_t>)>& visit) {
  if (broken_ || !wire::send_frame(socket_, request).ok()) {
    broken_ = true;
    return false;
  }
  if (!records_until(Kind::kEnd, record_size, visit)) return false;
  Reader reader(answer_);
  // This flag arrives in the end frame, after any records have been visited. A false result can
  // thus mean a zero flag, with the conversation still usable, or a broken conversation.
  const bool opened = reader.u8() != 0;
  broken_ = !reader.whole();
  return opened && !broken_;
}

rules::SignIn ClientFolder::sign_in(std::string_view id, std::string_view password, Account& into,
                                    const std::function<void()>& waiting) {
  using rules::SignIn;
  // Cleared before anything can fail, so that a refusal from an earlier sign-in is not reported
  // for this one.
  refusal_ = Status::success();
  if (broken_ || !wire::send_frame(socket_, Writer(Kind::kSignIn).text(id).text(password)).ok() ||
      !wire::receive_frame(socket_, &answer_).ok()) {
    broken_ = true;
    return SignIn::kRefused;
  }
  // At most one waiting frame may come before the answer; a second would fail the check of the
  // kind below. The callback must not send a request here, because the next frame on the socket is
  // the answer to this sign-in.
  if (Reader(answer_).kind() == Kind::kWaiting) {
    if (waiting) waiting();
    broken_ = !wire::receive_frame(socket_, &answer_).ok();
  }
  Reader reader(answer_);
  const std::uint8_t code = reader.u8();
  const auto image = reader.image(Account::kImageSize);
  Status refusal = reader.status();
  const auto who = wire::sign_in_of(code);
  // The image has its place in the answer whatever the outcome, so it is read each time, but it is
  // copied to the caller only for kUser. A code that sign_in_of does not know counts as a
  // malformed answer.
  if (broken_ || reader.kind() != Kind::kSignedIn || !reader.whole() || !who) {
    broken_ = true;
    return SignIn::kRefused;
  }
  if (*who == SignIn::kUser) into = account_from(image);
  refusal_ = std::move(refusal);
  return *who;
}

// The result is dropped because the caller has no use for a status here; if the exchange fails,
// broken_ makes the next request fail.
void ClientFolder::sign_out() { ask(Writer(Kind::kSignOut), Kind::kDone); }

// Without a match the caller's account is left untouched. A broken conversation also gives false,
// so the result alone does not tell the two apart.
bool ClientFolder::find_account(Account& into, std::string_view address) {
  if (!ask(Writer(Kind::kFindAccount).text(address), Kind::kFound)) return false;
  Reader reader(answer_);
  const bool found = reader.u8() != 0;
  const auto image = reader.image(Account::kImageSize);
  if (!reader.whole()) {
    broken_ = true;
    return false;
  }
  if (found) into = account_from(image);
  return found;
}

rules::AddressStanding ClientFolder::address_standing(std::string_view address) {
  using rules::AddressStanding;
  // Without an answer the address is taken: nothing is registered on a guess.
  if (!ask(Writer(Kind::kStanding).text(address), Kind::kStandingIs))
    return AddressStanding::kNotAvailable;
  Reader reader(answer_);
  const auto standing = wire::standing_of(reader.u8());
  if (!reader.whole() || !standing) {
    broken_ = true;
    return AddressStanding::kNotAvailable;
  }
  return *standing;
}

// The second argument is not sent; the request holds the record alone. When the exchange breaks,
// the failure is put in the account status and the welcome status stays a success, so it is told
// once.
rules::Registered ClientFolder::register_account(const Account& record, std::string_view) {
  if (!ask(Writer(Kind::kRegister).image(record.image()), Kind::kRegistered))
    return {broken(), Status::success()};
  Reader reader(answer_);
  Status account = reader.status();
  Status welcome = reader.status();
  if (!reader.whole()) {
    broken_ = true;
    return {broken(), Status::success()};
  }
  return {std::move(account), std::move(welcome)};
}

Status ClientFolder::deliver(std::string_view recipient, std::string_view inbox, const Message& m) {
  return ask_status(Writer(Kind::kDeliver).text(recipient).text(inbox).image(m.image()));
}

// The message itself is not sent: the request is no more than its kind.
Status ClientFolder::keep_sent_copy(const Message&) { return ask_status(Writer(Kind::kKeepSent)); }

bool ClientFolder::scan_messages(std::string_view mailbox,
                                 const std::function<ScanStep(const Message&)>& visit) {
  // The image has a deduced type in this generic lambda, so the template keyword is needed for the
  // compiler to read the angle bracket as the start of an argument.
  return scan(Writer(Kind::kScanMessages).text(mailbox), Message::kImageSize, [&](auto image) {
    return visit(Message::from_image(image.template first<Message::kImageSize>()));
  });
}

bool ClientFolder::scan_message_images(std::string_view mailbox, const ImageVisit& visit) {
  return scan_blocks(Writer(Kind::kScanMessages).text(mailbox), Message::kImageSize, visit);
}

Status ClientFolder::delete_messages(std::string_view, std::string_view mailbox, int id,
                                     std::span<const Message::Digest> listed) {
  // Checked before anything is sent, so going over the limit fails this call and leaves the
  // conversation usable.
  if (listed.size() > wire::kMaxDigests)
    return Status::error("more than " + std::to_string(wire::kMaxDigests) +
                         " listed messages have that id, more than one delete can take");
  Writer request(Kind::kDeleteMessages);
  // The count goes ahead of the digests it counts.
  request.text(mailbox).i32(id).u32(static_cast<std::uint32_t>(listed.size()));
  for (const Message::Digest digest : listed) request.i64(static_cast<std::int64_t>(digest));
  return ask_status(request);
}

Status ClientFolder::read_mailbox(std::string_view mailbox, const MailboxOpened& opened,
                                  const ImageVisit& records) {
  if (!ask(Writer(Kind::kReadMailbox).text(mailbox), Kind::kMailboxIs)) return broken();
  Reader reader(answer_);
  Status status = reader.status();
  const std::int64_t modified = reader.i64();
  const std::int64_t length = reader.i64();
  // A time no calendar date of the years 1 to 9999 has is no file's.
  constexpr std::int64_t kFirst = -62135596800, kLast = 253402300799;
  // The length must be refused when negative before it is cast below: -1 would become
  // 18446744073709551615.
  if (!reader.whole() || modified < kFirst || modified > kLast || length < 0) {
    broken_ = true;
    return broken();
  }
  // After an error status no record frames are awaited.
  if (!status.ok()) return status;
  // When the callback declines, the record frames are still read through to kDone, so that the
  // next request finds its own answer.
  const bool wanted = opened(modified, static_cast<std::uint64_t>(length)) == ScanStep::kContinue;
  if (!records_until(Kind::kDone, Message::kImageSize,
                     [&](auto images) { return wanted ? records(images) : ScanStep::kStop; }))
    return broken();
  return done_status();
}

rules::Removal ClientFolder::remove_account(std::string_view address) {
  // As in registration, a broken exchange is told in the first status only.
  if (!ask(Writer(Kind::kRemoveAccount).text(address), Kind::kRemoved))
    return {broken(), Status::success()};
  Reader reader(answer_);
  Status account = reader.status();
  Status mailboxes = reader.status();
  if (!reader.whole()) {
    broken_ = true;
    return {broken(), Status::success()};
  }
  return {std::move(account), std::move(mailboxes)};
}

bool ClientFolder::scan_accounts(Account& into,
                                 const std::function<ScanStep(const Account&)>& visit) {
  return scan(Writer(Kind::kScanAccounts), Account::kImageSize, [&](auto image) {
    // The caller's account is overwritten for each record. When the visitor stops the scan, it
    // still holds the account that was visited last.
    into = account_from(image);
    return visit(into);
  });
}

int ClientFolder::check_folder(bool repair, std::string* report, std::string* error) {
  if (broken_ || !wire::send_frame(socket_, Writer(Kind::kCheck).u8(repair ? 1 : 0)).ok()) {
    broken_ = true;
    *error = broken().message();
    return 2;
  }
  // Any number of report frames may come before kChecked. Their text is added to what *report
  // already holds, and stays there if the conversation breaks later.
  while (wire::receive_frame(socket_, &answer_).ok()) {
    Reader reader(answer_);
    if (reader.kind() == Kind::kReport) {
      const auto text = reader.rest();
      report->append(reinterpret_cast<const char*>(text.data()), text.size());
      continue;
    }
    const std::uint8_t status = reader.u8();
    Status why = reader.status();
    // The exit status must be 0, 1 or 2. Of these, 2 alone fills *error, though the reason is read
    // each time because whole() counts it.
    if (reader.kind() != Kind::kChecked || !reader.whole() || status > 2) break;
    if (status == 2) *error = why.message();
    return status;
  }
  broken_ = true;
  *error = broken().message();
  return 2;
}

// A missing answer and a refusal are told apart: the first gets its own message here, the second
// the status that the service sent.
Status ClientFolder::hello() {
  if (!ask(Writer(Kind::kHello).u32(wire::kVersion), Kind::kDone))
    return Status::error("the folder service did not answer");
  return done_status();
}

Status ClientFolder::tag(std::string_view client_address) {
  return ask_status(Writer(Kind::kTag).text(client_address));
}

}  // namespace folder
