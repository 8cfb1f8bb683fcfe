#pragma once
// The keys a user types at the real program's screens, and how often a text turns up in what
// a run showed or a file holds: the words every test that drives the program speaks in.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// Any key ends the splash.
inline std::string splash_key() { return "k"; }
// The start menu's Exit.
inline std::string exit_choice() { return "3\n"; }
// The home menu's Log Out.
inline std::string log_out() { return "5\n"; }

// The registration form from the start menu: the names and the city are read key by key up to
// Enter, the address as lines (each refused one followed by the next), the password key by
// key up to Enter.
inline std::string register_user(const std::string& first, const std::string& last,
                                 const std::string& city, const std::string& address_lines,
                                 const std::string& password) {
  return "2\n" + first + "\r" + last + "\r" + city + "\r" + address_lines + password + "\r";
}
// An account named `name` twice, in "City", with the password "pw".
inline std::string register_user(const std::string& name, const std::string& address) {
  return register_user(name, name, "City", address + "\n", "pw");
}

// The sign-in form from the start menu.
inline std::string sign_in(const std::string& id, const std::string& password = "pw") {
  return "1\n" + id + "\n" + password + "\r";
}

// From the home menu: a message with a one-line body, and the key after the sending notice.
inline std::string send_mail(const std::string& to, const std::string& subject) {
  return "1\n" + to + "\n" + subject + "\nbody#\nk";
}
// From the home menu: the inbox, delete, the id, and the key after the report.
inline std::string delete_from_inbox(int id) { return "2\n2\n" + std::to_string(id) + "\nk"; }
// From the home menu: the removal question answered yes, and the key after the report.
inline std::string remove_account() { return "4\ny\nk"; }

// What the screens report.
inline constexpr char kSentReport[] = "Message will Successful Sent.";
inline constexpr char kDeletedReport[] = "\n\t\tMessage Deleted ..";
inline constexpr char kRemovedReport[] = "Your Acccount Have Been Deleted.";

// How often `what` occurs in `text`, overlapping occurrences included.
inline int count_of(const std::string& text, const std::string& what) {
  int times = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++times;
  return times;
}
// How many of `texts` are `what`.
inline int count_of(const std::vector<std::string>& texts, const std::string& what) {
  return static_cast<int>(std::count(texts.begin(), texts.end(), what));
}
// The count kept for `key`, 0 for none.
inline int count_of(const std::map<std::string, int>& counts, const std::string& key) {
  const auto at = counts.find(key);
  return at == counts.end() ? 0 : at->second;
}

}  // namespace testing_support
