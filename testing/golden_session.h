#pragma once
// The sessions whose screens are pinned as golden images (tests/golden/), shared by the
// headless test and the window's: fixed keys and, for the dates the mail is stamped with, a
// fixed clock.

#include <ctime>
#include <string>
#include <vector>

#include "testing/pinned_run.h"
#include "testing/record_bytes.h"

namespace testing_support {

// Tuesday 5 March 2024, 09:05:07.
inline std::tm golden_clock() {
  std::tm now{};
  now.tm_year = 124;
  now.tm_mon = 2;
  now.tm_mday = 5;
  now.tm_wday = 2;
  now.tm_yday = 64;
  now.tm_hour = 9;
  now.tm_min = 5;
  now.tm_sec = 7;
  return now;
}

// Every screen a user and the administrator meet, from the splash to Exit.
inline const std::vector<SessionPiece> kGoldenSession = {
    {"splash", "k"},
    {"start-menu", "4\n"},
    {"about", "k"},
    {nullptr, "2\nAnn\rLee\rRome\rann@x.org\npw"},
    {"registration-filled", "\r"},
    {nullptr, "2\nBob\rRay\rOslo\rbob@x.org\npw\r1\nann@x.org\n"},
    {"sign-in-form", "xx\r"},
    {"sign-in-failure", "k", "sign-in-wait-box"},
    {nullptr, "1\nann@x.org\npw\r"},
    {"home-menu-user", "1\n"},
    {nullptr, "bob@x.org\nHello\nHi Bob.#\n"},
    {"compose-sending", "k"},
    {nullptr, "3\n"},
    {"sent-listing", "0\n"},
    {nullptr, "4\n"},
    {"removal-question", "n\n"},
    {nullptr, "5\n1\nbob@x.org\npw\r2\n"},
    {"inbox-listing", "1\n16\n"},
    {"message-view", "k"},
    {nullptr, "5\n1\nadmin\nmorel\r"},
    {"home-menu-admin", "2\n"},
    {"no-mail", "k"},
    {nullptr, "4\n"},
    {"user-list", "k"},
    {nullptr, "5\n3\n"},
};

// The names of the session's pinned pictures, in the order they come.
inline std::vector<std::string> golden_session_screens() {
  std::vector<std::string> names;
  for (const SessionPiece& piece : kGoldenSession) {
    if (piece.screen) names.push_back(piece.screen);
    if (piece.paused) names.push_back(piece.paused);
  }
  return names;
}

// The user list of thirty_accounts(), longer than the screen, after the splash, the start
// menu and the about screen, which show no date and can be pinned from the window too.
inline const std::vector<SessionPiece> kThirtyAccountsSession = {
    {"splash", "k"},       {"start-menu", "4\n"}, {"about", "k"}, {nullptr, "1\nadmin\nmorel\r4\n"},
    {"user-list-30", "k"}, {nullptr, "5\n3\n"},
};

// The account file of the user list above: thirty accounts.
inline std::string thirty_accounts() {
  std::string accounts;
  for (int i = 1; i <= 30; ++i) {
    const std::string n = std::to_string(i);
    accounts += account_image("First" + n, "Last" + n, "user" + n + "@x.org", "pw" + n);
  }
  return accounts;
}

}  // namespace testing_support
