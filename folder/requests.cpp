/*
 * Serves one client over a Conversation: the hello comes first, then each frame is read, matched
 * by its kind to a case, checked, handed to the Session and answered. A refusal by the Session is
 * an ordinary reply and the conversation goes on, while a malformed request or a failed send ends
 * it. Records go out while the folder is still visiting them, and a failed send stops the visit.
 * The sign-in lives in the Session between requests, so what a request may do depends on those
 * before it.
 */
#include "folder/requests.h"

#include <optional>
#include <vector>

namespace folder {
namespace {

using rules::Account;
using rules::Message;
using wire::Kind;
using wire::Reader;
using wire::Writer;

// The size is tested because first<kImageSize>() needs at least that many bytes in the span. A
// short image gives a blank account, and the caller tests whole() before using it.
Account account_in(Reader& reader) {
  const auto image = reader.image(Account::kImageSize);
  return image.size() == Account::kImageSize
             ? Account::from_image(image.first<Account::kImageSize>())
             : Account{};
}

Message message_in(Reader& reader) {
  const auto image = reader.image(Message::kImageSize);
  return image.size() == Message::kImageSize
             ? Message::from_image(image.first<Message::kImageSize>())
             : Message{};
}

// Sends whole records in frames of kRecords, then kEnd; false when the socket failed.
class RecordSender {
 public:
  RecordSender(const Conversation& to, std::size_t record_size)
      : to_(to), record_size_(record_size), frame_(Kind::kRecords) {}

  ScanStep add(std::span<const std::uint8_t> image) {
    frame_.image(image);
    // Flushes as soon as one more record would not fit, so the next add never has to look. With
    // records of 100 bytes and a cap of 1000, the kind byte and nine records make 901, and 901 +
    // 100 is past the cap, so the frame goes out with nine.
    if (frame_.size() + record_size_ > wire::kRecordsPerFrame) flush();
    return ok_ ? ScanStep::kContinue : ScanStep::kStop;
  }

  ScanStep add_all(std::span<const std::uint8_t> images) {
    // Bytes after the last whole record are left out, and the loop ends at the first failed send.
    for (std::size_t at = 0; ok_ && at + record_size_ <= images.size(); at += record_size_)
      add(images.subspan(at, record_size_));
    return ok_ ? ScanStep::kContinue : ScanStep::kStop;
  }

  // Sends what is left, then `end`.
  bool end(const Writer& end) {
    // A fresh frame has size 1, its kind alone, so no empty kRecords frame goes out when nothing
    // was added or the last add has just flushed.
    if (frame_.size() > 1) flush();
    return ok_ && to_.send(end).ok();
  }
  // The flag lets the client tell a file that could not be opened (0) from one that opened but
  // held no records (1).
  bool end(bool opened) { return end(Writer(Kind::kEnd).u8(opened ? 1 : 0)); }

 private:
  void flush() {
    // Once a send has failed, ok_ keeps later frames off the socket.
    ok_ = ok_ && to_.send(frame_).ok();
    frame_ = Writer(Kind::kRecords);
  }

  const Conversation& to_;
  std::size_t record_size_;
  Writer frame_;
  bool ok_ = true;
};

// The mailbox's modification time and length first, then its records, then how the read ended.
bool answer_read(const Conversation& to, MailFolder& folder, const std::string& mailbox) {
  RecordSender sender(to, Message::kImageSize);
  // Empty: the opening callback never ran. False: it ran but the send failed. True: the client has
  // the opening and may be sent records.
  std::optional<bool> began;  // whether the opening was told
  const Status read = folder.read_mailbox(
      mailbox,
      [&](std::int64_t modified, std::uint64_t records) {
        const Writer opening = Writer(Kind::kMailboxIs)
                                   .status(Status::success())
                                   .i64(modified)
                                   .i64(static_cast<std::int64_t>(records));
        began = to.send(opening).ok();
        return *began ? ScanStep::kContinue : ScanStep::kStop;
      },
      [&](std::span<const std::uint8_t> images) { return sender.add_all(images); });
  // The client still gets its kMailboxIs frame, with the reason and two zeros. A read that reports
  // success without opening anything is turned into an error, so that the client does not wait for
  // records that will not come.
  if (!began) {
    const Status refused =
        read.ok() ? Status::error("the mailbox " + mailbox + " was not opened") : read;
    return to.send(Writer(Kind::kMailboxIs).status(refused).i64(0).i64(0)).ok();
  }
  // A read that breaks off midway still sends the records gathered so far, then its error in
  // kDone, which is how the client learns that the mailbox is incomplete.
  return *began && sender.end(Writer(Kind::kDone).status(read));
}

// The check's report in frames of text, then its exit status.
bool answer_check(const Conversation& to, std::string_view report, int status,
                  const std::string& error) {
  // A report two and a half caps long goes as three frames, the last one shorter as substr stops
  // at the end; an empty report sends none.
  for (std::size_t at = 0; at < report.size(); at += wire::kRecordsPerFrame) {
    const auto chunk = report.substr(at, wire::kRecordsPerFrame);
    Writer frame(Kind::kReport);
    frame.image(std::span(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()));
    if (!to.send(frame).ok()) return false;
  }
  // Only exit status 2 means that the check could not run, so the error text goes with that status
  // alone.
  const Status why = status == 2 ? Status::error(error) : Status::success();
  return to.send(Writer(Kind::kChecked).u8(static_cast<std::uint8_t>(status)).status(why)).ok();
}

// The answer to one request; false when the request was not well formed or the socket failed.
bool answer(const Conversation& to, Session& folder, Reader& in) {
  auto send = [&](const Writer& frame) { return to.send(frame).ok(); };
  // The status passed in is worked out before this body runs. Cases that change anything therefore
  // test whole() themselves ahead of the call, or the work would be done for a malformed request.
  auto done = [&](const Status& status) {
    return in.whole() && send(Writer(Kind::kDone).status(status));
  };
  switch (in.kind()) {
    case Kind::kTag: {
      const std::string tag = in.text();
      return in.whole() && done(to.tag(tag));
    }
    case Kind::kSignIn: {
      // The two declarators are evaluated in order, so the id is read before the password; as
      // arguments of one call their order would not be fixed.
      const std::string id = in.text(), password = in.text();
      if (!in.whole()) return false;
      bool told = true;
      // The sign-in cannot be stopped from here, so a failed send is only noted, and the result is
      // then not sent.
      const auto waiting = [&] { told = send(Writer(Kind::kWaiting).u32(0)); };
      Account account;
      const rules::SignIn who = folder.sign_in(id, password, account, waiting);
      return told && send(Writer(Kind::kSignedIn)
                              .u8(wire::sign_in_code(who))
                              .image(account.image())
                              .status(folder.sign_in_refusal()));
    }
    case Kind::kSignOut:
      if (!in.whole()) return false;
      folder.sign_out();
      return send(Writer(Kind::kDone));
    case Kind::kFindAccount: {
      const std::string address = in.text();
      if (!in.whole()) return false;
      Account found;
      const bool there = folder.find_account(found, address);
      return send(Writer(Kind::kFound).u8(there).image(found.image()));
    }
    case Kind::kStanding: {
      const std::string address = in.text();
      if (!in.whole()) return false;
      return send(
          Writer(Kind::kStandingIs).u8(wire::standing_code(folder.address_standing(address))));
    }
    case Kind::kRegister: {
      const Account record = account_in(in);
      if (!in.whole()) return false;
      const rules::Registered registered = folder.register_account(record, {});
      return send(Writer(Kind::kRegistered).status(registered.account).status(registered.welcome));
    }
    case Kind::kDeliver: {
      const std::string recipient = in.text(), inbox = in.text();
      const Message m = message_in(in);
      return in.whole() && done(folder.deliver(recipient, inbox, m));
    }
    case Kind::kKeepSent:
      // The request carries no message. The Session files the copy it kept from the last delivery,
      // so a client cannot put other text in its sent file.
      return in.whole() && done(folder.keep_sent_copy(Message{}));
    case Kind::kScanMessages: {
      const std::string mailbox = in.text();
      if (!in.whole()) return false;
      RecordSender sender(to, Message::kImageSize);
      const bool opened =
          folder.scan_messages(mailbox, [&](const Message& m) { return sender.add(m.image()); });
      return sender.end(opened);
    }
    case Kind::kDeleteMessages: {
      const std::string mailbox = in.text();
      const int id = in.i32();
      const std::uint32_t count = in.u32();
      // The count comes from the client, so it is held to the cap before the vector is sized by
      // it.
      if (count > wire::kMaxDigests) return false;
      std::vector<Message::Digest> listed(count);
      for (Message::Digest& digest : listed) digest = static_cast<Message::Digest>(in.i64());
      // The owner is passed empty because the Session goes by its signed-in account.
      return in.whole() && done(folder.delete_messages({}, mailbox, id, listed));
    }
    case Kind::kRemoveAccount: {
      const std::string address = in.text();
      if (!in.whole()) return false;
      const rules::Removal removal = folder.remove_account(address);
      return send(Writer(Kind::kRemoved).status(removal.account).status(removal.mailboxes));
    }
    case Kind::kScanAccounts: {
      if (!in.whole()) return false;
      RecordSender sender(to, Account::kImageSize);
      Account into;
      const bool opened =
          folder.scan_accounts(into, [&](const Account& a) { return sender.add(a.image()); });
      return sender.end(opened);
    }
    case Kind::kReadMailbox: {
      const std::string mailbox = in.text();
      return in.whole() && answer_read(to, folder, mailbox);
    }
    case Kind::kCheck: {
      const bool repair = in.u8() != 0;
      if (!in.whole()) return false;
      std::string report, error;
      const int status = folder.check_folder(repair, &report, &error);
      return answer_check(to, report, status, error);
    }
    // Kinds that only answer, such as kDone, and a second hello end the conversation here.
    default:
      return false;
  }
}

// The first frame: the client's version of the wire.
bool greeted(const Conversation& to, const Status& ready) {
  std::vector<std::uint8_t> frame;
  if (!to.receive(&frame).ok()) return false;
  Reader hello(frame);
  const std::uint32_t version = hello.u32();
  if (hello.kind() != Kind::kHello || !hello.whole()) return false;
  Status status = ready;
  // An error in `ready` comes before a version mismatch, so the client is told the service's own
  // reason first.
  if (status.ok() && version != wire::kVersion)
    status = Status::error("the program speaks version " + std::to_string(version) +
                           " of the folder service's wire, the service version " +
                           std::to_string(wire::kVersion) + ": update both together");
  // The reply is sent even when it is an error, so the client learns why; the false result then
  // keeps serve() from reading any request.
  return to.send(Writer(Kind::kDone).status(status)).ok() && status.ok();
}

}  // namespace

// The socket is captured by number and not closed here: the caller keeps it open while the
// Conversation is in use.
Conversation Conversation::over(int socket) {
  Conversation c;
  c.receive = [socket](std::vector<std::uint8_t>* frame) {
    return wire::receive_frame(socket, frame);
  };
  c.send = [socket](const Writer& frame) { return wire::send_frame(socket, frame); };
  c.tag = [](std::string_view) {
    return Status::error("only a front end named in the service's settings may tag its clients");
  };
  return c;
}

// Requests are answered strictly one at a time, each fully before the next is read, so the Session
// needs no lock of its own for this connection.
void serve(const Conversation& to, Session& folder, const Status& ready) {
  if (!greeted(to, ready)) return;
  std::vector<std::uint8_t> request;
  while (to.receive(&request).ok()) {
    Reader in(request);
    if (!answer(to, folder, in)) return;
  }
}

}  // namespace folder
