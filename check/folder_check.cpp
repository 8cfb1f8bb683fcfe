#include "check/folder_check.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "check/records.h"
#include "files/disk.h"
#include "files/folder.h"
#include "files/names.h"
#include "files/network_fs.h"
#include "rules/account.h"
#include "rules/mailbox.h"
#include "rules/message.h"
#include "rules/names.h"

namespace checking {
namespace {

using files::Entry;
using files::EntryKind;

struct Account {
  std::uint64_t record;
  std::string email;
};

std::string folded(std::string_view address) {
  std::string name(address);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// A name that the sent file of an address registration accepts can have: one word of at most
// 29 characters with two '.' or '@' at least, letters folded; an inbox is "s" and such a name.
bool sent_name_of_an_address(std::string_view name) {
  if (name.size() > 29 || !rules::mailbox_file(name) || folded(name) != name) return false;
  if (name.find_first_of(" \t\n\v\f\r") != std::string_view::npos) return false;
  return std::count_if(name.begin(), name.end(), [](char c) { return c == '.' || c == '@'; }) >= 2;
}

bool address_can_form(std::string_view name) {
  if (name == "admin" || name == "sadmin") return true;
  return sent_name_of_an_address(name) ||
         (name.starts_with("s") && sent_name_of_an_address(name.substr(1)));
}

std::string kind_words(EntryKind kind) {
  switch (kind) {
    case EntryKind::kDirectory:
      return "a folder";
    case EntryKind::kSymlink:
      return "a symbolic link";
    default:
      return "a device, FIFO or socket";
  }
}

// A name as the shell takes it whole, for the commands a fault line ends with.
std::string quoted(const std::string& name) {
  std::string text = "'";
  for (const char c : name) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// What the user can do about a file that repair leaves where it is: keep it out of the folder.
std::string move_it_out(const std::string& name) {
  return "move it out of the folder: mv -- " + quoted(name) + " SOMEWHERE";
}

// Why something under one of the program's names is not a file it can use, and what to do.
std::string not_regular(const Entry& e, const std::string& what) {
  if (e.kind == EntryKind::kSymlink)
    return what +
           ", and the program follows no link: put the file itself there, or remove the "
           "link: rm -- " +
           quoted(e.name);
  return what + ": " + move_it_out(e.name);
}

class FolderCheck {
 public:
  FolderCheck(const FolderModes& modes, Survey& survey) : modes_(modes), survey_(survey) {}

  bool run(std::string* error) {
    std::vector<Entry> entries;
    const base::Status listed = files::list_folder(&entries);
    if (!listed.ok()) {
      *error = "could not read the folder: " + listed.message();
      return false;
    }
    for (const Entry& e : entries) by_name_[e.name] = e;
    note_network_file_system();
    if (!read_accounts(error)) return false;
    read_removal_intent();
    check_addresses();
    for (const Entry& e : entries) check_entry(e);
    return true;
  }

 private:
  Findings& findings() { return survey_.findings; }

  // What holds there differs from a local disk: the README's "Several computers, one folder".
  void note_network_file_system() {
    const std::string kind = files::network_file_system(".");
    if (kind.empty()) return;
    findings().note("the folder", "it is on a network file system (" + kind +
                                      "): every computer must take its locks through the "
                                      "server, and one cut off while it holds the lock keeps "
                                      "the others waiting until the server lets it go");
  }

  bool read_accounts(std::string* error) {
    auto found = by_name_.find(rules::kAccountFile);
    if (found == by_name_.end()) {
      findings().note(rules::kAccountFile, "there is none: no account is registered");
      return true;
    }
    survey_.has_account_file = true;
    const Entry& entry = found->second;
    if (entry.kind != EntryKind::kRegular) return true;  // told with the other entries
    const bool read =
        inspect_records(entry, rules::Account::kImageSize, rules::Account::kTextFields, findings(),
                        [&](std::uint64_t record, std::span<const std::uint8_t> image) {
                          const auto account = rules::Account::from_image(image.first<107>());
                          accounts_.push_back({record, account.reteid()});
                        });
    if (!read) *error = std::string("could not read the account file ") + rules::kAccountFile;
    return read;
  }

  void read_removal_intent() {
    auto found = by_name_.find(kRemovalIntent);
    if (found == by_name_.end()) return;
    std::unique_ptr<files::ReadFile> file;
    std::array<std::uint8_t, rules::Account::kImageSize> image{};
    std::size_t got = 0;
    const bool whole = found->second.size == image.size() &&
                       files::disk().open_read(kRemovalIntent, &file).ok() &&
                       file->read(image, &got).ok() && got == image.size();
    // Shorter than its record, it was being written when the removal stopped, before anything
    // else was touched: the program drops it at its next start, and a repair does the same.
    const Entry& entry = found->second;
    if (!whole && entry.kind == EntryKind::kRegular && entry.size < image.size()) {
      findings().fault(kRemovalIntent,
                       "an account removal stopped while it wrote this file, before it touched "
                       "anything else",
                       Repair::kFinishRemoval);
      return;
    }
    if (!whole) {
      findings().fault(kRemovalIntent,
                       "an interrupted account removal left it, but it is not "
                       "the one account record such a removal writes");
      return;
    }
    removing_ = rules::Account::from_image(image).reteid();
    findings().fault(kRemovalIntent,
                     "the removal of the account " + *removing_ + " was interrupted",
                     Repair::kFinishRemoval);
  }

  // The mailboxes of an owner, under the names they have as files.
  void own_mailboxes(const std::string& owner) {
    for (const std::string& mailbox : {rules::inbox_name(owner), owner})
      if (auto name = rules::mailbox_file(mailbox)) owned_.insert(*name);
  }

  void check_addresses() {
    std::map<std::string, std::uint64_t> first_of;  // folded address: its first record
    std::map<std::string, std::string> sent_names;  // sent-file name: whose it is
    sent_names["admin"] = "the administrator";
    for (const Account& a : accounts_) {
      const std::string name = folded(a.email);
      const auto sent = rules::mailbox_file(a.email);
      const auto inbox = rules::mailbox_file(rules::inbox_name(a.email));
      if (!sent || !inbox) {
        findings().record_fault(rules::kAccountFile, a.record,
                                "the address \"" + a.email + "\" can name no mailbox file");
        continue;
      }
      if (auto [at, added] = first_of.emplace(name, a.record); !added) {
        findings().record_fault(rules::kAccountFile, a.record,
                                "the address " + a.email + " is registered already in record " +
                                    std::to_string(at->second) + " (letter case aside)");
        continue;
      }
      sent_names.emplace(*sent, "the address in record " + std::to_string(a.record));
      own_mailboxes(a.email);
      // A registration makes the inbox with the welcome message; without one that failed.
      if (!by_name_.contains(*inbox) && !(removing_ && folded(*removing_) == name))
        findings().record_note(rules::kAccountFile, a.record,
                               "the account " + a.email + " has no inbox " + *inbox +
                                   ": its welcome message was never delivered");
    }
    own_mailboxes("admin");
    if (removing_) own_mailboxes(*removing_);
    for (const Account& a : accounts_) {
      const auto inbox = rules::mailbox_file(rules::inbox_name(a.email));
      const auto sent = rules::mailbox_file(a.email);
      if (!inbox || !sent) continue;
      auto other = sent_names.find(*inbox);
      if (other != sent_names.end())
        findings().record_fault(
            rules::kAccountFile, a.record,
            "the inbox " + *inbox + " of " + a.email + " is the sent file of " + other->second);
      if (*sent == "admin" || *sent == "sadmin")
        findings().record_fault(
            rules::kAccountFile, a.record,
            "the address " + a.email + " names a mailbox file of the administrator");
    }
  }

  void check_mode(const Entry& e, unsigned needed) {
    const bool wrong_group = modes_.group && e.group != *modes_.group;
    if (e.mode == needed && !wrong_group) return;
    std::string what;
    if (e.mode != needed) {
      what = (e.mode & ~needed & 0077) != 0 ? "others can use it" : "its mode";
      what += " (mode " + mode_text(e.mode) + "; the folder needs " + mode_text(needed) + ")";
    }
    if (wrong_group) {
      if (!what.empty()) what += "; ";
      what += "it belongs to group " + std::to_string(e.group) + ", not the folder's group " +
              std::to_string(*modes_.group);
    }
    findings().fault(e.name, what, Repair::kSetMode, needed);
  }

  // A regular file of the program's: one name, and the folder's mode.
  bool check_regular(const Entry& e) {
    if (e.kind != EntryKind::kRegular) {
      findings().fault(e.name, not_regular(e, kind_words(e.kind) + ", not a regular file"));
      return false;
    }
    if (e.links > 1) {
      const std::string copy = quoted(e.name + ".copy");
      findings().fault(e.name, "it has " + std::to_string(e.links) +
                                   " names (hard links), and the program uses no such file: give "
                                   "it a file of its own: cp -p -- " +
                                   quoted(e.name) + " " + copy + " && mv -- " + copy + " " +
                                   quoted(e.name));
    }
    check_mode(e, modes_.file);
    return true;
  }

  // Its records, once it is a file the program uses: one of several names is left unread.
  void check_mailbox(const Entry& e) {
    if (e.links > 1) return;
    const std::size_t before = findings().all().size();
    if (!inspect_records(e, rules::Message::kImageSize, rules::Message::kTextFields, findings())) {
      // Repair sets the mode before anything else, so the check after it looks inside.
      findings().fault(e.name, (e.mode & 0400) == 0
                                   ? "it cannot be read: its mode lets not even its owner read it"
                                   : "it cannot be read");
      return;
    }
    const auto& all = findings().all();
    const auto bad = std::count_if(all.begin() + static_cast<std::ptrdiff_t>(before), all.end(),
                                   [](const Finding& f) { return f.fault && f.record; });
    if (bad > 0)
      findings().fault(e.name, std::to_string(bad) + " of its " +
                                   std::to_string(e.size / rules::Message::kImageSize) +
                                   " records are not as the program writes them, and repair "
                                   "would have to guess: to keep them aside, " +
                                   move_it_out(e.name));
  }

  void check_entry(const Entry& e) {
    const std::string& name = e.name;
    if (name == files::kLockFile) {
      // Looked at, never opened: closing it would drop the lock this check holds.
      if (e.kind != EntryKind::kRegular)
        findings().fault(name, kind_words(e.kind) + ", not a regular file");
      return;
    }
    if (name == kOrphans) {
      if (e.kind != EntryKind::kDirectory)
        findings().fault(name, kind_words(e.kind) + ", not the folder of mailboxes of no account");
      else
        check_mode(e, modes_.folder);
      return;
    }
    if (name == rules::kAccountFile || name == kRemovalIntent) {
      check_regular(e);
      return;
    }
    if (name == rules::kAccountTemp || name == rules::kMailboxTemp) {
      if (check_regular(e))
        findings().fault(name, "a temporary file left by a rewrite that did not finish",
                         Repair::kRemove);
      return;
    }
    if (owned_.count(name) != 0) {
      if (check_regular(e)) check_mailbox(e);
      return;
    }
    if (e.kind != EntryKind::kRegular && address_can_form(name)) {
      findings().fault(name, not_regular(e, kind_words(e.kind) + " under the name of a mailbox"));
      return;
    }
    if (e.kind == EntryKind::kRegular && address_can_form(name) &&
        e.size % rules::Message::kImageSize == 0) {
      check_regular(e);
      check_mailbox(e);
      findings().fault(name, "a mailbox of no account", Repair::kMoveOrphan);
    }
  }

  const FolderModes& modes_;
  Survey& survey_;
  std::map<std::string, Entry> by_name_;
  std::vector<Account> accounts_;
  std::optional<std::string> removing_;  // the address whose removal was interrupted
  std::set<std::string> owned_;          // mailbox file names of an account or the administrator
};

}  // namespace

bool survey_folder(const FolderModes& modes, Survey* survey, std::string* error) {
  *survey = Survey{};
  return FolderCheck(modes, *survey).run(error);
}

}  // namespace checking
