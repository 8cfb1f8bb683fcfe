// Registration, sign-in, the home menu and the welcome message, through the real program.

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/key_script.h"
#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace {

using namespace testing_support;

TEST(Registration, StoresTheRecordAndDeliversTheWelcomeMessage) {
  ProgramFolder folder;
  // The address argument carries its own line end, unlike the names, so that a test can type
  // several addresses in a row until one is accepted.
  const ProgramRun run = folder.run(
      splash_key() + register_user("Mary-Ann 2", "Smith", "New York", "mary@x.org\n", "se\bcret") +
      exit_choice());
  // A run that leaves through the exit choice ends with status 1, so here 1 means success.
  ASSERT_EQ(run.status, 1) << run.error_output;

  const std::string accounts = folder.read_file("zjmail.txt");
  // An account record takes 107 bytes, so this size means exactly one was stored.
  ASSERT_EQ(accounts.size(), 107u);
  const Account a = account_at(accounts, 0);
  // The hyphen, the space and the digit typed in the name are dropped, as is the space in the
  // city.
  EXPECT_EQ(a.fname, "MaryAnn");
  EXPECT_EQ(a.lname, "Smith");
  EXPECT_EQ(a.city, "NewYork");
  EXPECT_EQ(a.email, "mary@x.org");
  EXPECT_EQ(a.pass, "se\bcret");  // Backspace is kept as a character
  EXPECT_EQ(a.ch, 0);
  // Only letters are echoed.
  EXPECT_NE(run.console_text().find("Enter First Name :MaryAnn"), std::string::npos);
  // Eight stars for the seven characters kept, Backspace among them: the echo shows one star more
  // than the password holds.
  EXPECT_NE(run.console_text().find("Enter Password :********"), std::string::npos);

  // An inbox is the file named "s" followed by the address; one message record takes 389 bytes.
  const std::string inbox = folder.read_file("smary@x.org");
  ASSERT_EQ(inbox.size(), 389u);
  const Message w = message_at(inbox, 0);
  EXPECT_EQ(w.id, 1);
  EXPECT_EQ(w.frmid, "Administrator");
  EXPECT_EQ(w.sub, "WELCOME");
  EXPECT_EQ(w.body,
            "\n\n\tWELCOME TO ZJ MAIL SERVER.\n\n\tWelcome Mr/Mrs: MaryAnn Smith.\n\tThank you "
            "for using ZJ MAIL SERVER.\n\n\tThanks\n\n\tTORVEN MIRDAL");
  // The date depends on the clock, so its length and one separator are checked instead of its
  // value.
  EXPECT_EQ(w.mdate.size(), 22u);
  EXPECT_EQ(w.mdate[3], ' ');
}

// The code 0 (a key that types no character, or a NUL byte of a key file) is a key press for
// "press any key" and nothing in a typed name, line or password.
TEST(Registration, AKeyOfCodeZeroEndsTheSplashAndTypesNothing) {
  ProgramFolder folder;
  // Built by count, because a string made from the literal "\0" would stop at the NUL and be
  // empty.
  const std::string nul(1, '\0');
  const ProgramRun run = folder.run(
      nul +
      register_user("A" + nul + "nn", "Lee", "Rome", "ann@" + nul + "x.org\n", "p" + nul + "w") +
      exit_choice());
  ASSERT_EQ(run.status, 1) << run.error_output;
  const std::vector<Json> keys = run.ops("key");
  ASSERT_FALSE(keys.empty());
  // The first key read has to be the NUL that stands in for the splash key, which shows that it
  // was taken as a key press and not skipped.
  EXPECT_EQ(keys[0]["code"], 0);
  EXPECT_EQ(keys[0]["reader"], "getch");
  const Account a = account_at(folder.read_file("zjmail.txt"), 0);
  EXPECT_EQ(a.fname, "Ann");
  EXPECT_EQ(a.email, "ann@x.org");
  EXPECT_EQ(a.pass, "pw");
  // Two characters kept give three stars; a fourth would mean that the NUL had been echoed too.
  EXPECT_NE(run.console_text().find("Enter Password :***"), std::string::npos);
  EXPECT_EQ(run.console_text().find("Enter Password :****"), std::string::npos);
}

TEST(Registration, RefusesAnInvalidAddressAndOneAlreadyRegisteredInAnyCase) {
  ProgramFolder folder;
  // Bob's address prompt gets four lines: two malformed addresses, Ann's in capitals, and the one
  // that is accepted.
  const std::string keys =
      splash_key() + register_user("Ann", "Lee", "Rome", "ann@x.org\n", "pw") +
      register_user("Bob", "Ray", "Oslo", "bob@x\n../x\nANN@X.ORG\nbob@x.org\n", "pw") +
      exit_choice();
  const ProgramRun run = folder.run(keys);
  ASSERT_EQ(run.status, 1) << run.error_output;
  const std::string console = run.console_text();
  EXPECT_EQ(count_of(console, "\n\n\t\t\tInvalid Email ID....."), 2);  // "bob@x" and "../x"
  EXPECT_EQ(count_of(console, "\n\n\t\t\tEmail ID Already Exists....."), 1);
  const std::string accounts = folder.read_file("zjmail.txt");
  ASSERT_EQ(accounts.size(), 2u * 107);
  EXPECT_EQ(account_at(accounts, 1).email, "bob@x.org");
  // The inbox name that the refused "../x" would have had.
  EXPECT_FALSE(folder.exists("s../x"));
}

// A registration claims no file: neither a file that stands in the folder nor another account's
// mailbox (the inbox of X is the sent file of "s" followed by X).
TEST(Registration, RefusesAnAddressWhoseMailFilesAreTakenAndAsksAgain) {
  ProgramFolder folder;
  folder.write_file("backup.2024.txt", "someone's file");
  const std::string keys =
      splash_key() + register_user("Ann", "Lee", "Rome", "ann@x.org\n", "pw") +
      register_user("Sue", "Lee", "Rome", "sue@x.org\n", "pw") +
      register_user(
          "Bob", "Ray", "Oslo",
          "backup.2024.txt\nBACKUP.2024.TXT\nsann@x.org\nSAnn@X.org\nue@x.org\nbob@x.org\n", "pw") +
      exit_choice();
  const ProgramRun run = folder.run(keys);
  ASSERT_EQ(run.status, 1) << run.error_output;
  const std::string console = run.console_text();
  // The typed line's end is echoed before the refusal's own line feeds.
  const std::string refusal =
      "Enter Email ID:ue@x.org\n\n\n\t\t\tEmail ID Not Available.....\n\n\t\t\tEnter Email "
      "ID:bob@x.org";
  EXPECT_NE(console.find(refusal), std::string::npos) << console;
  int refused = 0;
  for (auto at = console.find("Email ID Not Available....."); at != std::string::npos;
       at = console.find("Email ID Not Available.....", at + 1))
    ++refused;
  EXPECT_EQ(refused, 5);
  const std::string accounts = folder.read_file("zjmail.txt");
  ASSERT_EQ(accounts.size(), 3u * 107);
  EXPECT_EQ(account_at(accounts, 2).email, "bob@x.org");
  EXPECT_EQ(folder.read_file("backup.2024.txt"), "someone's file");
  EXPECT_EQ(folder.read_file("sann@x.org").size(), 389u);  // Ann's welcome, and nothing more
  EXPECT_FALSE(folder.exists("ssann@x.org"));
}

TEST(SignIn, TakesTheAddressAndPasswordInAnyLetterCase) {
  ProgramFolder folder;
  const ProgramRun run =
      folder.run(splash_key() + register_user("Ann", "Lee", "Rome", "ann@x.org\n", "Secret") +
                 sign_in("ANN@X.ORG", "sECRET") + log_out() + exit_choice());
  ASSERT_EQ(run.status, 1) << run.error_output;
  EXPECT_TRUE(run.drew("Welcome To ZJ Mail Server"));
  EXPECT_TRUE(run.drew("Ann Lee"));
  EXPECT_TRUE(run.drew("4.Remove Account"));
  EXPECT_FALSE(run.drew("Invalid User Id And Password."));
  // The wait box comes before the home menu on success too.
  EXPECT_TRUE(run.drew("Loading Please Wait"));
}

TEST(SignIn, AFailedAttemptShowsTheWaitBoxThenItsTwoLines) {
  ProgramFolder folder;
  const ProgramRun run =
      folder.run(splash_key() + sign_in("nobody@x.org", "pw") + "k" + exit_choice());
  ASSERT_EQ(run.status, 1) << run.error_output;
  // Collects the pauses between the wait box and the next key read, leaving out those of earlier
  // and later screens.
  std::vector<int> delays;
  bool in_box = false;
  for (const auto& r : run.trace) {
    if (r["op"] == "outtextxy" && r["text"] == "Loading Please Wait") in_box = true;
    if (in_box && r["op"] == "key") break;
    if (in_box && r["op"] == "delay") delays.push_back(r["ms"]);
  }
  // Six pauses of 500 ms, as many as the dots counted below, then one of 800 ms: 3.8 seconds in
  // all.
  EXPECT_EQ(delays, (std::vector<int>{500, 500, 500, 500, 500, 500, 800}));
  EXPECT_TRUE(run.drew("Invalid User Id And Password."));
  EXPECT_TRUE(run.drew("Please Try Again."));
  const auto bars = run.ops("bar");
  // The wait box draws the one bar of the whole run, so no other screen on this path may add a
  // bar.
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0]["color"], 15);
  EXPECT_EQ(bars[0]["left"], 200);
  EXPECT_EQ(bars[0]["bottom"], 285);
  int dots = 0;
  for (const auto& t : run.ops("outtextxy")) {
    if (t["text"] != ".") continue;
    ++dots;
    EXPECT_EQ(t["font"], 11);
  }
  EXPECT_EQ(dots, 6);
}

TEST(SignIn, TheAdministratorNeedsNoAccountAndSkipsTheWaitBox) {
  ProgramFolder folder;
  // The password comes from the environment, and no account is registered. After logging out, the
  // same password is tried with "Admin"; the "k" answers the key wait that follows the failure.
  const ProgramRun run = folder.run(splash_key() + sign_in("admin", "letmein") + log_out() +
                                        sign_in("Admin", "letmein") + "k" + exit_choice(),
                                    {}, {{"ZJMAIL_ADMIN_PASSWORD", "letmein"}});
  ASSERT_EQ(run.status, 1) << run.error_output;
  EXPECT_TRUE(run.drew("Yxyhwbisxrum"));
  EXPECT_TRUE(run.drew("4.View User"));
  // "Admin" is no administrator id: looked up as an address, it fails after the wait box.
  const auto texts = run.drawn_texts();
  // Compares where each text was first drawn: the menu has to come before any wait box, so the
  // first sign-in showed none. Had the menu never been drawn, its iterator would be the end and
  // the comparison would fail.
  const auto home = std::find(texts.begin(), texts.end(), "4.View User");
  const auto box = std::find(texts.begin(), texts.end(), "Loading Please Wait");
  EXPECT_LT(home, box);
  EXPECT_TRUE(run.drew("Invalid User Id And Password."));
}

TEST(HomeMenu, AnsweringNoToTheRemovalQuestionKeepsTheAccount) {
  ProgramFolder folder;
  // "4" opens the removal question and "n" declines it; "7" is no menu entry, and the "k" after it
  // answers the key wait of the error.
  const ProgramRun run =
      folder.run(splash_key() + register_user("Ann", "Lee", "Rome", "ann@x.org\n", "pw") +
                 sign_in("ann@x.org", "pw") + "4\nn\n" + "7\nk" + log_out() + exit_choice());
  ASSERT_EQ(run.status, 1) << run.error_output;
  EXPECT_TRUE(run.drew("Are You Want To Sure Delete Your Account[Y/N] :"));
  EXPECT_NE(run.console_text().find("\n\nInvalid choice"), std::string::npos);
  // Still one whole record, and the inbox below is still there: declining touched neither the
  // account nor its mail.
  EXPECT_EQ(folder.read_file("zjmail.txt").size(), 107u);
  EXPECT_TRUE(folder.exists("sann@x.org"));
  // Three home menus: the first, after "n", after the invalid choice.
  EXPECT_EQ(count_of(run.drawn_texts(), "5.Log Out"), 3);
}

}  // namespace
