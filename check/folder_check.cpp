#include "check/folder_check.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "check/account_check.h"
#include "check/name_index.h"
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

// A name that the sent file of an address registration accepts can have: one word of at most
// 29 characters with two '.' or '@' at least, letters folded; an inbox is "s" and such a name.
bool sent_name_of_an_address(std::string_view name) {
  if (name.size() > 29 || !rules::mailbox_file(name) || rules::small_letters(name) != name)
    return false;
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
    const base::Status listed = files::list_folder(&entries_);
    if (!listed.ok()) {
      *error = "could not read the folder: " + listed.message();
      return false;
    }
    by_name_ = NameIndex(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const std::string& name = entries_[i].name;
      by_name_.insert(name, name_hash(name), static_cast<NameIndex::Number>(i + 1),
                      name_of_entry());
    }
    note_network_file_system();
    if (!read_accounts(error)) return false;
    findings().release();
    read_removal_intent();
    accounts_.check(findings(), entries_);
    for (const Entry& e : entries_) check_entry(e);
    findings().flush();
    return true;
  }

 private:
  Findings& findings() { return survey_.findings; }

  struct NameOfEntry {
    const std::vector<Entry>& entries;
    std::string_view operator()(NameIndex::Number n) const { return entries[n - 1].name; }
  };
  NameOfEntry name_of_entry() const { return {entries_}; }
  const Entry* entry(std::string_view name) const {
    const NameIndex::Number n = by_name_.find(name, name_of_entry());
    return n == 0 ? nullptr : &entries_[n - 1];
  }

  // What holds there differs from a local disk: the README's "Several computers, one folder".
  void note_network_file_system() {
    const std::string kind = files::network_file_system(".");
    if (kind.empty()) return;
    findings().note("the folder", {"it is on a network file system (", kind,
                                   "): every computer must take its locks through the server, "
                                   "and one cut off while it holds the lock keeps the others "
                                   "waiting until the server lets it go"});
  }

  bool read_accounts(std::string* error) {
    const Entry* found = entry(rules::kAccountFile);
    if (found == nullptr) {
      findings().note(rules::kAccountFile, {"there is none: no account is registered"});
      return true;
    }
    survey_.has_account_file = true;
    if (found->kind != EntryKind::kRegular) return true;  // told with the other entries
    const std::uint64_t records = found->size / rules::Account::kImageSize;
    if (records > NameIndex::kMostNames) {
      *error = std::string("the account file ") + rules::kAccountFile + " holds " +
               std::to_string(records) + " records, more than the check can look over";
      return false;
    }
    accounts_.reserve(records);
    const bool read = inspect_records(
        *found, rules::Account::kImageSize, rules::Account::kTextFields, findings(),
        [&](std::uint64_t, std::span<const std::uint8_t> image) { accounts_.add(image); });
    if (!read) *error = std::string("could not read the account file ") + rules::kAccountFile;
    return read;
  }

  void read_removal_intent() {
    const Entry* found = entry(kRemovalIntent);
    if (found == nullptr) return;
    std::unique_ptr<files::ReadFile> file;
    std::array<std::uint8_t, rules::Account::kImageSize> image{};
    std::size_t got = 0;
    const bool whole = found->size == image.size() &&
                       files::disk().open_read_uncached(kRemovalIntent, &file).ok() &&
                       file->read(image, &got).ok() && got == image.size();
    // Shorter than its record, it was being written when the removal stopped, before anything
    // else was touched: the program drops it at its next start, and a repair does the same.
    if (!whole && found->kind == EntryKind::kRegular && found->size < image.size()) {
      findings().fault(kRemovalIntent,
                       {"an account removal stopped while it wrote this file, before it touched "
                        "anything else"},
                       Repair::kFinishRemoval);
      return;
    }
    if (!whole) {
      findings().fault(kRemovalIntent, {"an interrupted account removal left it, but it is not "
                                        "the one account record such a removal writes"});
      return;
    }
    const auto removing = rules::Account::from_image(image);
    accounts_.set_removing(removing.reteid());
    findings().fault(kRemovalIntent,
                     {"the removal of the account ", removing.reteid(), " was interrupted"},
                     Repair::kFinishRemoval);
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
    findings().fault(e.name, {what}, Repair::kSetMode, needed);
  }

  // A regular file of the program's: one name, and the folder's mode.
  bool check_regular(const Entry& e) {
    if (e.kind != EntryKind::kRegular) {
      findings().fault(e.name, {not_regular(e, kind_words(e.kind) + ", not a regular file")});
      return false;
    }
    if (e.links > 1) {
      const std::string copy = quoted(e.name + ".copy");
      findings().fault(e.name,
                       {"it has ", std::to_string(e.links),
                        " names (hard links), and the program uses no such file: give it "
                        "a file of its own: cp -p -- ",
                        quoted(e.name), " ", copy, " && mv -- ", copy, " ", quoted(e.name)});
    }
    check_mode(e, modes_.file);
    return true;
  }

  // Its records, once it is a file the program uses: one of several names is left unread.
  void check_mailbox(const Entry& e) {
    if (e.links > 1) return;
    const std::uint64_t before = findings().record_faults();
    if (!inspect_records(e, rules::Message::kImageSize, rules::Message::kTextFields, findings())) {
      // Repair sets the mode before anything else, so the check after it looks inside.
      findings().fault(e.name, {(e.mode & 0400) == 0
                                    ? "it cannot be read: its mode lets not even its owner read it"
                                    : "it cannot be read"});
      return;
    }
    if (const std::uint64_t bad = findings().record_faults() - before; bad > 0)
      findings().fault(e.name, {std::to_string(bad), " of its ",
                                std::to_string(e.size / rules::Message::kImageSize),
                                " records are not as the program writes them, and repair would "
                                "have to guess: to keep them aside, ",
                                move_it_out(e.name)});
  }

  void check_entry(const Entry& e) {
    const std::string& name = e.name;
    if (name == files::kLockFile) {
      // Looked at, never opened: closing it would drop the lock this check holds.
      if (e.kind != EntryKind::kRegular)
        findings().fault(name, {kind_words(e.kind), ", not a regular file"});
      return;
    }
    if (name == kOrphans) {
      if (e.kind != EntryKind::kDirectory)
        findings().fault(name, {kind_words(e.kind), ", not the folder of mailboxes of no account"});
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
        findings().fault(name, {"a temporary file left by a rewrite that did not finish"},
                         Repair::kRemove);
      return;
    }
    if (accounts_.owns(name)) {
      if (check_regular(e)) check_mailbox(e);
      return;
    }
    if (e.kind != EntryKind::kRegular && address_can_form(name)) {
      findings().fault(name, {not_regular(e, kind_words(e.kind) + " under the name of a mailbox")});
      return;
    }
    if (e.kind == EntryKind::kRegular && address_can_form(name) &&
        e.size % rules::Message::kImageSize == 0) {
      check_regular(e);
      check_mailbox(e);
      findings().fault(name, {"a mailbox of no account"}, Repair::kMoveOrphan);
    }
  }

  const FolderModes& modes_;
  Survey& survey_;
  std::vector<Entry> entries_;  // sorted by name
  NameIndex by_name_{0};
  AccountCheck accounts_;
};

}  // namespace

bool survey_folder(const FolderModes& modes, Survey* survey, std::string* error) {
  survey->has_account_file = false;
  return FolderCheck(modes, *survey).run(error);
}

}  // namespace checking
