/*
 * Notes whether the process started with an effective group other than its real one, removes
 * settings from the environment, and gives that group up. The order matters: after
 * drop_group_for_good the two groups are equal, so note_how_started must have run before it.
 */
#include "app/folder/privileges.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace app {
namespace {

// -1 until first asked, then 0 or 1; only the first call writes it.
int g_started_set_group_id = -1;

constexpr const char* kTrustedSettings[] = {"ZJMAIL_DATA_DIR"};

bool trusted(const std::string& name) {
  for (const char* t : kTrustedSettings)
    if (name == t) return true;
  return false;
}

}  // namespace

void note_how_started() {
  if (g_started_set_group_id < 0) g_started_set_group_id = ::getegid() != ::getgid();
}

bool started_set_group_id() {
  note_how_started();
  return g_started_set_group_id == 1;
}

void forget_untrusted_settings() {
  // Names are collected first because unsetenv moves the entries of environ that the loop is
  // walking.
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string setting = *entry;
    const std::string name = setting.substr(0, setting.find('='));
    if (name.starts_with("ZJMAIL_") && !trusted(name)) names.push_back(name);
  }
  for (const auto& name : names) ::unsetenv(name.c_str());
}

void drop_group_for_good() {
  const gid_t real = ::getgid();
  gid_t r, e, s;
  // The ids are read back as well as set. The saved one counts too, since a process may switch its
  // effective group back to it.
  if (::setresgid(real, real, real) != 0 || ::getresgid(&r, &e, &s) != 0 || r != real ||
      e != real || s != real) {
    std::fprintf(stderr, "zjmail: cannot give up the program's group\n");
    std::_Exit(2);
  }
}

}  // namespace app
