/*
 * Sends each mailbox or account operation as one frame over the socket and rebuilds the result
 * from what comes back. Single answers go through ask, which leaves the frame in answer_ for the
 * caller to parse; scans go through scan, which reads record frames up to an end frame. A failed
 * send or receive, or an answer that does not parse, sets broken_, which is never cleared: the two
 * ends may no longer be in step, so later calls fail without touching the socket.
 */
#include "app/folder/client.h"

namespace app {
namespace {

using accounts::signiu;
using mail::msg;
using wire::Kind;
using wire::Reader;
using wire::Writer;

// The image must hold at least kImageSize bytes, or first<>() is undefined. Callers either check
// reader.whole() beforehand or get the image from scan, which cuts it to size.
signiu account_from(std::span<const std::uint8_t> image) {
  return signiu::from_image(image.first<signiu::kImageSize>());
}

}  // namespace

Status ClientFolder::broken() const {
  return Status::error("the shared folder cannot be used: its helper has ended");
}

bool ClientFolder::ask(const Writer& request, Kind answer) {
  if (broken_) return false;
  // The chain stops at the first failure, so no answer is waited for after a failed send and no
  // kind is read from a frame that did not arrive.
  broken_ = !wire::send_frame(socket_, request).ok() ||
            !wire::receive_frame(socket_, &answer_).ok() || Reader(answer_).kind() != answer;
  return !broken_;
}

// A refusal by the folder comes back as an ordinary status and leaves the connection usable; only
// an answer that does not parse breaks it.
Status ClientFolder::ask_status(const Writer& request) {
  if (!ask(request, Kind::kDone)) return broken();
  Reader reader(answer_);
  Status status = reader.status();
  if (!reader.whole()) {
    broken_ = true;
    return broken();
  }
  return status;
}

// The result is the opened flag of the end frame, not whether the visitor saw every record. With a
// record_size of 100, a 300-byte frame is visited at 0, 100 and 200, while an empty or a 250-byte
// one breaks the folder.
bool ClientFolder::scan(const Writer& request, std::size_t record_size,
                        const std::function<ScanStep(std::span<const std::uint8_t>)>& visit) {
  if (broken_ || !wire::send_frame(socket_, request).ok()) {
    broken_ = true;
    return false;
  }
  // Once false it stays so for the later frames too. They are still received, because any left in
  // the socket would be taken for the answer to the next request.
  bool visiting = true;
  while (wire::receive_frame(socket_, &answer_).ok()) {
    Reader reader(answer_);
    if (reader.kind() == Kind::kEnd) {
      const bool opened = reader.u8() != 0;
      if (reader.whole()) return opened;
      break;
    }
    const auto images = reader.rest();
    if (reader.kind() != Kind::kRecords || images.empty() || images.size() % record_size != 0)
      break;
    // Every frame is read to the end even when the visitor has seen enough.
    for (std::size_t at = 0; visiting && at < images.size(); at += record_size)
      visiting = visit(images.subspan(at, record_size)) == ScanStep::kContinue;
  }
  broken_ = true;
  return false;
}

// Only code 1 writes to `into`. A conversation that failed gives kNobody as well.
SignedIn ClientFolder::sign_in(std::string_view id, std::string_view password, signiu& into) {
  if (!ask(Writer(Kind::kSignIn).text(id).text(password), Kind::kSignedIn))
    return SignedIn::kNobody;
  Reader reader(answer_);
  const std::uint8_t who = reader.u8();
  const auto image = reader.image(signiu::kImageSize);
  if (!reader.whole() || who > 2) {
    broken_ = true;
    return SignedIn::kNobody;
  }
  if (who == 1) into = account_from(image);
  return who == 2 ? SignedIn::kAdmin : who == 1 ? SignedIn::kUser : SignedIn::kNobody;
}

// The answer is awaited although nothing is returned, so that the next request does not read it as
// its own.
void ClientFolder::sign_out() { ask(Writer(Kind::kSignOut), Kind::kDone); }

bool ClientFolder::find_account(signiu& into, std::string_view address) {
  if (!ask(Writer(Kind::kFindAccount).text(address), Kind::kFound)) return false;
  Reader reader(answer_);
  const bool found = reader.u8() != 0;
  // The image is in the frame even when nothing was found, so it has to be read before whole() is
  // asked.
  const auto image = reader.image(signiu::kImageSize);
  if (!reader.whole()) {
    broken_ = true;
    return false;
  }
  if (found) into = account_from(image);
  return found;
}

Status ClientFolder::register_account(const signiu& record) {
  return ask_status(Writer(Kind::kRegister).image(record.image()));
}

Status ClientFolder::deliver_welcome(std::string_view address, const msg& m) {
  return ask_status(Writer(Kind::kWelcome).text(address).image(m.image()));
}

Status ClientFolder::deliver(std::string_view inbox, const msg& m) {
  return ask_status(Writer(Kind::kDeliver).text(inbox).image(m.image()));
}

Status ClientFolder::keep_sent_copy(std::string_view sent, const msg& m) {
  return ask_status(Writer(Kind::kKeepSent).text(sent).image(m.image()));
}

bool ClientFolder::scan_messages(std::string_view mailbox,
                                 const std::function<ScanStep(const msg&)>& visit) {
  return scan(Writer(Kind::kScanMessages).text(mailbox), msg::kImageSize, [&](auto image) {
    return visit(msg::from_image(image.template first<msg::kImageSize>()));
  });
}

Status ClientFolder::delete_messages(std::string_view mailbox, int id) {
  return ask_status(Writer(Kind::kDeleteMessages).text(mailbox).i32(id));
}

// The status and the flag are read in the order they were written. A failed conversation reports
// the mail as not gone.
Removal ClientFolder::remove_account(std::string_view address) {
  if (!ask(Writer(Kind::kRemoveAccount).text(address), Kind::kRemoved)) return {broken(), false};
  Reader reader(answer_);
  Status records = reader.status();
  const bool mail_gone = reader.u8() != 0;
  if (!reader.whole()) {
    broken_ = true;
    return {broken(), false};
  }
  return {std::move(records), mail_gone};
}

// `into` is overwritten before each visit and is what the visitor is handed, so a visitor must
// copy whatever it wants to keep.
bool ClientFolder::scan_accounts(signiu& into,
                                 const std::function<ScanStep(const signiu&)>& visit) {
  return scan(Writer(Kind::kScanAccounts), signiu::kImageSize, [&](auto image) {
    into = account_from(image);
    return visit(into);
  });
}

}  // namespace app
