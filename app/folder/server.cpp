/*
 * Answers requests one at a time: serve receives a frame, answer decodes its fields in the order
 * they were written, calls the folder and sends the result. Answers made of many records go
 * through RecordSender, which packs them into frames and closes with an end frame. A request is
 * checked with whole() before the folder is called, so a malformed one changes nothing. What the
 * folder refuses travels back as an ordinary answer; a false from answer, for a bad request or a
 * failed send, ends the loop.
 */
#include "app/folder/server.h"

#include <optional>

#include "app/folder/wire.h"

namespace app {
namespace {

using accounts::signiu;
using mail::msg;
using wire::Kind;
using wire::Reader;
using wire::Writer;

// The size test keeps first<>() within bounds. A request too short for the image yields a blank
// record, which the caller's whole() check then keeps from the folder.
signiu account_in(Reader& reader) {
  const auto image = reader.image(signiu::kImageSize);
  return image.size() == signiu::kImageSize ? signiu::from_image(image.first<signiu::kImageSize>())
                                            : signiu{};
}

msg message_in(Reader& reader) {
  const auto image = reader.image(msg::kImageSize);
  return image.size() == msg::kImageSize ? msg::from_image(image.first<msg::kImageSize>()) : msg{};
}

// Sends whole records in frames of kRecords, then kEnd; false when the socket failed.
class RecordSender {
 public:
  // The frame starts with its kind already in it, so a frame without records has size 1.
  RecordSender(int socket, std::size_t record_size)
      : socket_(socket), record_size_(record_size), frame_(Kind::kRecords) {}

  // Flushes as soon as another record would not fit; the limit is compared with bytes, not with a
  // count of records. With a limit of 1000 and records of 300 the frame grows to 301, 601 and 901,
  // and 901 + 300 passes 1000, so it leaves with three records.
  ScanStep add(std::span<const std::uint8_t> image) {
    frame_.image(image);
    if (frame_.size() + record_size_ > wire::kRecordsPerFrame) flush();
    return ok_ ? ScanStep::kContinue : ScanStep::kStop;
  }

  // Bytes at the end that do not make a whole record are not sent: 700 bytes with records of 300
  // give the two at 0 and 300 and leave 100.
  ScanStep add_all(std::span<const std::uint8_t> images) {
    for (std::size_t at = 0; ok_ && at + record_size_ <= images.size(); at += record_size_)
      add(images.subspan(at, record_size_));
    return ok_ ? ScanStep::kContinue : ScanStep::kStop;
  }

  // Sends what is left, then `end`.
  bool end(const Writer& end) {
    // A frame of records with none in it must not go out, since the receiving side takes it for a
    // malformed answer.
    if (frame_.size() > 1) flush();
    return ok_ && wire::send_frame(socket_, end).ok();
  }
  bool end(bool opened) { return end(Writer(Kind::kEnd).u8(opened ? 1 : 0)); }

 private:
  // After one failed send ok_ stays false and nothing more is sent, and add tells the scan to
  // stop. The frame is emptied either way, so it cannot go on growing.
  void flush() {
    ok_ = ok_ && wire::send_frame(socket_, frame_).ok();
    frame_ = Writer(Kind::kRecords);
  }

  int socket_;
  std::size_t record_size_;
  Writer frame_;
  bool ok_ = true;
};

// The mailbox's modification time and length first, then its records, then how the read ended.
bool answer_read(int socket, mail::MailFolder& folder, const std::string& mailbox) {
  RecordSender sender(socket, msg::kImageSize);
  // Empty means the opening callback never ran, false that it ran but the send failed, and true
  // that the opening has gone out.
  std::optional<bool> began;  // whether the opening was told
  const Status read = folder.read_mailbox(
      mailbox,
      [&](std::int64_t modified, std::uint64_t records) {
        const Writer opening = Writer(Kind::kMailboxIs)
                                   .status(Status::success())
                                   .i64(modified)
                                   .i64(static_cast<std::int64_t>(records));
        began = wire::send_frame(socket, opening).ok();
        return *began ? ScanStep::kContinue : ScanStep::kStop;
      },
      [&](std::span<const std::uint8_t> images) { return sender.add_all(images); });
  // The other side still waits for a kMailboxIs, so a refusal takes that form, with zeros for the
  // time and the count. A read that claims success without having opened anything becomes an
  // error, or it would look like an opened, empty mailbox.
  if (!began) {
    const Status refused =
        read.ok() ? Status::error("the mailbox " + mailbox + " was not opened") : read;
    return wire::send_frame(socket, Writer(Kind::kMailboxIs).status(refused).i64(0).i64(0)).ok();
  }
  // The status of the read goes last because a failure may show only after records have been sent.
  return *began && sender.end(Writer(Kind::kDone).status(read));
}

// The answer to one request; false when the request was not well formed or the socket failed.
bool answer(int socket, mail::MailFolder& folder, Reader& in) {
  auto done = [&](const Status& status) {
    return in.whole() && wire::send_frame(socket, Writer(Kind::kDone).status(status)).ok();
  };
  switch (in.kind()) {
    case Kind::kSignIn: {
      // Declarators are initialised from left to right, so the id is read before the password. As
      // two arguments of one call, their order would be unspecified.
      const std::string id = in.text(), password = in.text();
      if (!in.whole()) return false;
      signiu account;
      const accounts::SignIn who = folder.sign_in(id, password, account);
      // An outcome not listed goes out as 0, so it cannot be read as a sign-in. The account image
      // follows whatever the code, which keeps the frame the same shape.
      const std::uint8_t code = who == accounts::SignIn::kAdministrator ? 2
                                : who == accounts::SignIn::kUser        ? 1
                                : who == accounts::SignIn::kUnusable    ? 3
                                                                        : 0;
      return wire::send_frame(socket, Writer(Kind::kSignedIn).u8(code).image(account.image())).ok();
    }
    case Kind::kSignOut:
      if (!in.whole()) return false;
      folder.sign_out();
      return wire::send_frame(socket, Writer(Kind::kDone)).ok();
    case Kind::kFindAccount: {
      const std::string address = in.text();
      if (!in.whole()) return false;
      signiu found;
      const bool there = folder.find_account(found, address);
      return wire::send_frame(socket, Writer(Kind::kFound).u8(there).image(found.image())).ok();
    }
    case Kind::kStanding: {
      const std::string address = in.text();
      if (!in.whole()) return false;
      const auto standing = folder.address_standing(address);
      const std::uint8_t code = standing == accounts::AddressStanding::kFree         ? 0
                                : standing == accounts::AddressStanding::kRegistered ? 1
                                                                                     : 2;
      return wire::send_frame(socket, Writer(Kind::kStandingIs).u8(code)).ok();
    }
    case Kind::kRegister: {
      const signiu record = account_in(in);
      return in.whole() && done(folder.register_account(record));
    }
    case Kind::kDeliver: {
      const std::string recipient = in.text(), inbox = in.text();
      const msg m = message_in(in);
      return in.whole() && done(folder.deliver(recipient, inbox, m));
    }
    // The request carries no message. The blank one only fills the parameter: SharedSession
    // ignores it and files the message it has just delivered.
    case Kind::kKeepSent:
      return in.whole() && done(folder.keep_sent_copy(msg{}));
    case Kind::kScanMessages: {
      const std::string mailbox = in.text();
      if (!in.whole()) return false;
      RecordSender sender(socket, msg::kImageSize);
      const bool opened =
          folder.scan_messages(mailbox, [&](const msg& m) { return sender.add(m.image()); });
      return sender.end(opened);
    }
    case Kind::kDeleteMessages: {
      // Mailbox, id and listed count are taken in separate statements to fix the order in which
      // they are read.
      const std::string mailbox = in.text();
      const int id = in.i32();
      const std::size_t listed = in.u32();
      return in.whole() && done(folder.delete_messages(mailbox, id, listed));
    }
    case Kind::kRemoveAccount: {
      const std::string address = in.text();
      if (!in.whole()) return false;
      const accounts::Removal removal = folder.remove_account(address);
      const Writer answer =
          Writer(Kind::kRemoved).status(removal.account).status(removal.mailboxes);
      return wire::send_frame(socket, answer).ok();
    }
    case Kind::kScanAccounts: {
      if (!in.whole()) return false;
      RecordSender sender(socket, signiu::kImageSize);
      signiu into;
      const bool opened =
          folder.scan_accounts(into, [&](const signiu& a) { return sender.add(a.image()); });
      return sender.end(opened);
    }
    case Kind::kReadMailbox: {
      const std::string mailbox = in.text();
      return in.whole() && answer_read(socket, folder, mailbox);
    }
    // Also reached by kinds that are answers and not requests; the conversation ends there.
    default:
      return false;
  }
}

}  // namespace

// One buffer serves all requests, with a new Reader for each frame, so nothing may hold on to a
// Reader past its round.
void serve(int socket, mail::MailFolder& folder) {
  std::vector<std::uint8_t> request;
  while (wire::receive_frame(socket, &request).ok()) {
    Reader in(request);
    if (!answer(socket, folder, in)) return;
  }
}

}  // namespace app
