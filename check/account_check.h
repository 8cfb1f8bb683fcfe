#pragma once
// The accounts' side of the health check: whether each address can have its mailboxes, whether
// it is registered twice (letter case aside), whether its inbox is there and is no other
// account's sent file; and whose mailbox a file of the folder is. Each address is folded once,
// kept once (check/addresses.h) and found through one index, sized once.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/addresses.h"
#include "check/findings.h"
#include "check/name_index.h"
#include "files/disk.h"

namespace checking {

class AccountCheck {
 public:
  // Room for `accounts` records, before they are added.
  void reserve(std::uint64_t accounts) { addresses_.reserve(accounts); }
  // The next record of the account file, in file order.
  void add(std::span<const std::uint8_t> record);
  // The address whose removal was interrupted: its mailboxes are no orphans, and its missing
  // inbox is no news.
  void set_removing(std::string_view address);

  // Tells what is wrong with the addresses, the account file's record by record, then what is
  // wrong between accounts; `entries` are the folder's.
  void check(Findings& findings, const std::vector<files::Entry>& entries);

  // Whether the file is a mailbox of an account registered once or first, of the
  // administrator, or of the account being removed. After check().
  bool owns(std::string_view name) const;

 private:
  void register_all();
  void find_inboxes(const std::vector<files::Entry>& entries);
  void check_each(Findings& findings);
  void find_taken_inboxes();
  void check_between(Findings& findings);
  NameIndex::Number find(std::string_view folded) const;

  Addresses addresses_;
  NameIndex registered_{0};  // the first account of each folded address
  // Records counted from 1: of each account registered already, with the first of its address;
  // of each first account whose address begins with "s"; of each first account whose inbox is
  // the sent file of another, with that other. In record order, the last by the first.
  std::vector<std::pair<NameIndex::Number, NameIndex::Number>> duplicates_;
  std::vector<NameIndex::Number> inbox_like_;
  std::vector<std::pair<NameIndex::Number, NameIndex::Number>> taken_inboxes_;
  std::vector<bool> has_inbox_;            // of each account, by its record - 1
  std::optional<std::string> removing_;    // folded
  std::vector<std::string> removing_own_;  // the file names of its mailboxes
};

}  // namespace checking
