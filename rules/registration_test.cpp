/*
 * Tests which addresses and records may become accounts, using files in the fixture's folder. The
 * first test asks standing_of about addresses that clash with accounts or leftover files; the next
 * drives register_account through refusals to one success and reads back the account file and the
 * inbox; the last offers records that break the form's rules. Within a test the steps build on
 * each other, as files written earlier decide later answers.
 */
#include "rules/registration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "files/fixed_text.h"
#include "rules/account_file.h"
#include "rules/address.h"
#include "rules/mailbox.h"
#include "rules/names.h"
#include "testing/record_bytes.h"
#include "testing/scratch_dir.h"

namespace rules {
namespace {

using testing_support::account_image;

// Everything but the address stays zero, and empty names pass check_new_account, so the address
// alone decides the outcome.
Account record_of(const char* address) {
  Account s{};
  files::set_text(s.email, address);
  return s;
}

class NewAccount : public testing::Test {
 protected:
  // GoogleTest builds the fixture anew for each test; the last one relies on starting without an
  // account file.
  files::ScratchDir dir_;
};

TEST_F(NewAccount, AnAddressIsFreeOnlyWhenItClaimsNoFileAndNoOtherAccountsMailbox) {
  files::put_file(kAccountFile, account_image("A", "L", "ann@x.y", "pw") +
                                    account_image("S", "L", "sue@x.y", "pw"));
  files::put_file("backup.2024.txt", "someone's file");
  files::put_file("sold@x.y", "");  // a sent file whose account is gone
  const struct {
    const char* address;
    AddressStanding standing;
  } cases[] = {
      {"ANN@x.y", AddressStanding::kRegistered},
      {"sann@x.y", AddressStanding::kNotAvailable},  // its sent file is ann's inbox
      {"SAnn@X.y", AddressStanding::kNotAvailable},  // in any letter case
      {"ue@x.y", AddressStanding::kNotAvailable},    // its inbox is sue's sent file
      {"UE@x.y", AddressStanding::kNotAvailable},
      {"backup.2024.txt", AddressStanding::kNotAvailable},
      {"Backup.2024.TXT", AddressStanding::kNotAvailable},  // the names fold to that file
      {"old@x.y", AddressStanding::kNotAvailable},          // its inbox "sold@x.y" stands
      {"SOLD@x.y", AddressStanding::kNotAvailable},         // its sent file stands
      {"bob@x.y", AddressStanding::kFree},
      {"ssann@x.y", AddressStanding::kFree},
  };
  for (const auto& c : cases) EXPECT_EQ(standing_of(c.address), c.standing) << c.address;
}

TEST_F(NewAccount, RegisteringChecksAgainAndWelcomesOnlyWhenTheRecordIsIn) {
  files::put_file(kAccountFile, account_image("A", "L", "ann@x.y", "pw"));
  const std::tm now{};
  const base::Status taken = register_account(record_of("ANN@X.Y"), now).account;
  EXPECT_NE(taken.message().find("registered meanwhile"), std::string::npos) << taken.message();
  // No account has this address, but its sent file would be ann's inbox, hence another message
  // than for a registered one.
  const base::Status clash = register_account(record_of("sann@x.y"), now).account;
  EXPECT_NE(clash.message().find("can no longer be used"), std::string::npos) << clash.message();
  files::put_file("bob@x.y", "");
  EXPECT_FALSE(register_account(record_of("bob@x.y"), now).account.ok());
  EXPECT_FALSE(files::file_exists("sbob@x.y"));
  const Registered cy = register_account(record_of("cy@x.y"), now);
  EXPECT_TRUE(cy.account.ok() && cy.welcome.ok()) << cy.account.message();
  // Ann's record and cy's at 107 bytes each make 214; a refused record that slipped in would make
  // it 321.
  EXPECT_EQ(files::file_bytes(kAccountFile).size(), 2 * 107u);
  int welcomes = 0;
  // Scans on after a hit, so that a second welcome would be counted too.
  EXPECT_TRUE(scan_messages("scy@x.y", [&](const Message& m) {
    welcomes += std::string(m.sub) == "WELCOME";
    return files::ScanStep::kContinue;
  }));
  EXPECT_EQ(welcomes, 1);
}

// Whatever sends the request, an account is added only as the form could have made it.
TEST_F(NewAccount, OnlyAccountsTheFormCouldHaveMadeAreAdded) {
  const struct {
    const char* address;
    bool acceptable;
  } addresses[] = {
      {"ann@x.org", true},
      {"a.b.c", true},
      {"admin", false},
      {"ADMIN", false},
      {"sadmin", false},
      {"Administrator", false},
      {"admin@x.org", true},
      {"ann@x.org ", false},
      {"ann@x.org\t", false},
      {"ann@x.org\n", false},
      {"ann x@y.z", false},
      {"annxorg", false},
      {"ann@xorg", false},
      {"a/b@x.y", false},
      {"ann\x7f@x.y", false},
      {"0123456789012345678901234567@x", false},  // 30 characters: longer than the field
  };
  for (const auto& c : addresses) {
    EXPECT_EQ(acceptable_address(c.address), c.acceptable) << '"' << c.address << '"';
    if (!c.acceptable) {
      Account record = record_of("");
      // Copies the raw bytes and stops one short of the field's size, so that the zero left by
      // record_of still ends the text; the 30-character address is offered cut.
      std::memcpy(record.email, c.address,
                  std::min(std::strlen(c.address), sizeof record.email - 1));
      EXPECT_FALSE(register_account(record, std::tm{}).account.ok()) << c.address;
    }
  }
  Account letters = record_of("bo@x.y");
  files::set_text(letters.fname, "Bo\nZZ");
  EXPECT_FALSE(check_new_account(letters).ok());
  files::set_text(letters.fname, "Bo");
  letters.ch = 7;
  EXPECT_FALSE(check_new_account(letters).ok());
  letters.ch = 0;
  // The same record passes once both changes are undone, so the refusals above came from those
  // changes alone.
  EXPECT_TRUE(check_new_account(letters).ok());
  EXPECT_FALSE(files::file_exists(kAccountFile)) << "no refused record reached the file";
}

}  // namespace
}  // namespace rules
