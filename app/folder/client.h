#pragma once
// The mail folder through the shared folder's helper (app/folder/helper.h): every request goes
// over the socket and waits for its answer, so the screen process itself never opens a file of
// the shared folder. Once the helper has gone or answered out of turn, every request fails.

#include "app/folder/wire.h"
#include "mail/folder.h"

namespace app {

using base::Status;
using files::ScanStep;

class ClientFolder : public mail::MailFolder {
 public:
  explicit ClientFolder(int socket) : socket_(socket) {}

  accounts::SignIn sign_in(std::string_view id, std::string_view password,
                           accounts::signiu& into) override;
  void sign_out() override;
  bool find_account(accounts::signiu& into, std::string_view address) override;
  accounts::AddressStanding address_standing(std::string_view address) override;
  Status register_account(const accounts::signiu& record) override;
  Status deliver(std::string_view recipient, std::string_view inbox, const mail::msg& m) override;
  Status keep_sent_copy(const mail::msg& m) override;
  bool scan_messages(std::string_view mailbox,
                     const std::function<ScanStep(const mail::msg&)>& visit) override;
  bool scan_message_images(
      std::string_view mailbox,
      const std::function<ScanStep(std::span<const std::uint8_t>)>& visit) override;
  Status delete_messages(std::string_view mailbox, int id, std::size_t listed) override;
  Status read_mailbox(
      std::string_view mailbox, const mail::MailboxOpened& opened,
      const std::function<ScanStep(std::span<const std::uint8_t>)>& records) override;
  accounts::Removal remove_account(std::string_view address) override;
  bool scan_accounts(accounts::signiu& into,
                     const std::function<ScanStep(const accounts::signiu&)>& visit) override;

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
};

}  // namespace app
