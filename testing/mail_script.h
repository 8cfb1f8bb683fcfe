#pragma once
// Keys for the real program's screens, and counts of what its files and traces hold, for the
// tests that run several programs in one folder or kill one part way.

#include <algorithm>
#include <map>
#include <string>

#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace testing_support::script {

inline constexpr char kSplash[] = "k";
inline constexpr char kExit[] = "3\n";
inline constexpr char kLogOut[] = "5\n";
inline constexpr char kSentReport[] = "Message will Successful Sent.";
inline constexpr char kDeletedReport[] = "\n\t\tMessage Deleted ..";
inline constexpr char kRemovedReport[] = "Your Acccount Have Been Deleted.";

inline std::string registration(const std::string& name, const std::string& address) {
  return "2\n" + name + "\r" + name + "\rCity\r" + address + "\npw\r";
}
inline std::string sign_in(const std::string& address) { return "1\n" + address + "\npw\r"; }
inline std::string send(const std::string& to, const std::string& subject) {
  return "1\n" + to + "\n" + subject + "\nbody#\nk";
}
inline std::string delete_from_inbox(int id) { return "2\n2\n" + std::to_string(id) + "\nk"; }
inline std::string remove_account() { return "4\ny\nk"; }

// How many records of each subject the mailbox holds.
inline std::map<std::string, int> subject_counts(const std::string& mailbox) {
  std::map<std::string, int> counts;
  for (int n = 0; n < static_cast<int>(mailbox.size() / 389); ++n)
    ++counts[message_at(mailbox, n).sub];
  return counts;
}

// How many records of each address the account file holds.
inline std::map<std::string, int> address_counts(const std::string& accounts) {
  std::map<std::string, int> counts;
  for (int n = 0; n < static_cast<int>(accounts.size() / 107); ++n)
    ++counts[account_at(accounts, n).email];
  return counts;
}

inline int times_drawn(const ProgramRun& run, const std::string& text) {
  const auto texts = run.drawn_texts();
  return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

inline int times_written(const ProgramRun& run, const std::string& text) {
  const std::string console = run.console_text();
  int times = 0;
  for (auto at = console.find(text); at != std::string::npos; at = console.find(text, at + 1))
    ++times;
  return times;
}

}  // namespace testing_support::script
