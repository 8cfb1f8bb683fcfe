#pragma once
// The mail folder through the folder service (folder/requests.h): every request goes over the
// socket and waits for its answer, so the client process itself never opens a file of the
// shared folder. Once the service has gone or answered out of turn, every request fails.

#include "folder/mail_folder.h"
#include "folder/wire.h"

namespace folder {

using base::Status;
using files::ScanStep;

class ClientFolder : public MailFolder {
 public:
  explicit ClientFolder(int socket) : socket_(socket) {}

  // The first request of a conversation: the wire's version, answered with whether the
  // service can serve this client.
  Status hello();
  // For a front end: the address of the client it speaks for (the service counts its limits
  // per address).
  Status tag(std::string_view client_address);
  // The folder's health check, as the administrator signed in: its exit status; its report
  // in *report, and why it could not run in *error.
  int check_folder(bool repair, std::string* report, std::string* error);
  // Why the service's limits refused the last sign-in, if they did.
  Status sign_in_refusal() const override { return refusal_; }

  rules::SignIn sign_in(std::string_view id, std::string_view password, rules::Account& into,
                        const std::function<void()>& waiting) override;
  void sign_out() override;
  bool find_account(rules::Account& into, std::string_view address) override;
  rules::AddressStanding address_standing(std::string_view address) override;
  rules::Registered register_account(const rules::Account& record,
                                     std::string_view welcome_to) override;
  Status deliver(std::string_view recipient, std::string_view inbox,
                 const rules::Message& m) override;
  Status keep_sent_copy(const rules::Message& m) override;
  bool scan_messages(std::string_view mailbox,
                     const std::function<ScanStep(const rules::Message&)>& visit) override;
  bool scan_message_images(std::string_view mailbox, const ImageVisit& visit) override;
  Status delete_messages(std::string_view owner, std::string_view mailbox, int id,
                         std::span<const rules::Message::Digest> listed) override;
  Status read_mailbox(std::string_view mailbox, const MailboxOpened& opened,
                      const ImageVisit& records) override;
  rules::Removal remove_account(std::string_view address) override;
  bool scan_accounts(rules::Account& into,
                     const std::function<ScanStep(const rules::Account&)>& visit) override;
  void finish_interrupted_work() override {}  // the service's own work

 private:
  // Sends the request and takes the answer of the kind expected; false (and broken from then
  // on) when there is none.
  bool ask(const wire::Writer& request, wire::Kind answer);
  Status ask_status(const wire::Writer& request);
  // The status that the kDone answer in answer_ holds; broken when the answer is malformed.
  Status done_status();
  // Hands each kRecords frame's images to `visit` (until it says stop; the rest are still
  // read) up to the frame of kind `end`, left in answer_; false (and broken) without it.
  bool records_until(wire::Kind end, std::size_t record_size,
                     const std::function<ScanStep(std::span<const std::uint8_t>)>& visit);
  // The kRecords frames of a scan, each frame's images handed to `visit` until it says stop,
  // then kEnd.
  bool scan_blocks(const wire::Writer& request, std::size_t record_size,
                   const std::function<ScanStep(std::span<const std::uint8_t>)>& visit);
  // The same, a record at a time.
  bool scan(const wire::Writer& request, std::size_t record_size,
            const std::function<ScanStep(std::span<const std::uint8_t>)>& visit);
  Status broken() const;

  int socket_;
  bool broken_ = false;
  std::vector<std::uint8_t> answer_;
  Status refusal_ = Status::success();
};

}  // namespace folder
