/*
 * Checks which addresses a new account may take, and that registering repeats that check before it
 * adds a record. The tests lay out account records and mailbox files in a scratch folder, then
 * look at the standing, the refusal message, the callback count and the size of the account file.
 */
#include "accounts/new_account.h"

#include <gtest/gtest.h>

#include "accounts/account_file.h"
#include "files/fixed_text.h"
#include "files/names.h"
#include "testing/record_bytes.h"
#include "testing/scratch_dir.h"

namespace accounts {
namespace {

using testing_support::account_image;

// Value initialisation empties the other fields, so the address is all that sets one record apart
// from another.
signiu record_of(const char* address) {
  signiu s{};
  files::set_text(s.email, address);
  return s;
}

// GoogleTest builds a new fixture object for each test, so each one starts with a scratch folder
// of its own.
class NewAccount : public testing::Test {
 protected:
  files::ScratchDir dir_;
};

TEST_F(NewAccount, AnAddressIsFreeOnlyWhenItClaimsNoFileAndNoOtherAccountsMailbox) {
  files::put_file(files::kAccountFile, account_image("A", "L", "ann@x.y", "pw") +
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

TEST_F(NewAccount, RegisteringChecksAgainAndRunsWhatFollowsOnlyWhenTheRecordIsIn) {
  files::put_file(files::kAccountFile, account_image("A", "L", "ann@x.y", "pw"));
  int welcomes = 0;
  const auto welcome = [&] { ++welcomes; };
  // The address differs from the stored one in letter case alone, and the refusal speaks of a
  // registered address, not of a taken file.
  const base::Status taken = register_account(record_of("ANN@X.Y"), welcome);
  EXPECT_NE(taken.message().find("registered meanwhile"), std::string::npos) << taken.message();
  const base::Status clash = register_account(record_of("sann@x.y"), welcome);
  EXPECT_NE(clash.message().find("can no longer be used"), std::string::npos) << clash.message();
  // An empty file is enough to block the address, because it has the name of bob's future sent
  // file.
  files::put_file("bob@x.y", "");
  EXPECT_FALSE(register_account(record_of("bob@x.y"), welcome).ok());
  // Three refusals so far, and none of them may have run the callback.
  EXPECT_EQ(welcomes, 0);
  EXPECT_TRUE(register_account(record_of("cy@x.y"), welcome).ok());
  EXPECT_EQ(welcomes, 1);
  // Ann's record and cy's, 107 bytes each, make 214: the refused attempts left nothing in the
  // file.
  EXPECT_EQ(files::file_bytes(files::kAccountFile).size(), 2 * 107u);
}

}  // namespace
}  // namespace accounts
