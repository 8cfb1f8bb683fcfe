#include "check/account_check.h"

#include <algorithm>
#include <array>
#include <string>

#include "rules/account.h"
#include "rules/names.h"

namespace checking {
namespace {

using Number = NameIndex::Number;

// The administrator's mailboxes, which no account may name.
constexpr std::string_view kAdminSent = "admin";
constexpr std::string_view kAdminInbox = "sadmin";

using Room = char[Addresses::kLongest + 2];

// Visits the names name_at(0, room) to name_at(count - 1, room) in order with their hashes, the
// index's slot of each name asked for a few names before it is visited: so the fetches from
// memory of the slots overlap, where one lookup after another would wait on each.
template <typename NameAt, typename Visit>
void walk(std::uint64_t count, const NameIndex& index, NameAt name_at, Visit visit) {
  constexpr std::uint64_t kAhead = 16;
  std::array<std::uint64_t, kAhead> hashes{};
  const auto ask = [&](std::uint64_t i) {
    Room room;
    const std::uint64_t hash = name_hash(name_at(i, room));
    index.prefetch(hash);
    hashes[i % kAhead] = hash;
  };
  for (std::uint64_t i = 0; i < std::min(kAhead, count); ++i) ask(i);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t hash = hashes[i % kAhead];
    if (i + kAhead < count) ask(i + kAhead);
    visit(i, hash);
  }
}

}  // namespace

void AccountCheck::add(std::span<const std::uint8_t> record) {
  addresses_.add(record.subspan(rules::Account::kEmail.offset, rules::Account::kEmail.size));
}

void AccountCheck::set_removing(std::string_view address) {
  removing_ = rules::small_letters(address);
  for (const std::string& mailbox : {rules::inbox_name(address), std::string(address)})
    if (auto name = rules::mailbox_file(mailbox)) removing_own_.push_back(*name);
}

void AccountCheck::check(Findings& findings, const std::vector<files::Entry>& entries) {
  register_all();
  find_inboxes(entries);
  check_each(findings);
  check_between(findings);
}

NameIndex::Number AccountCheck::find(std::string_view folded) const {
  return registered_.find(folded, [&](Number n) { return addresses_[n - 1].folded; });
}

// The first account of each address in the index, and the others kept aside with it.
void AccountCheck::register_all() {
  registered_ = NameIndex(addresses_.size());
  const auto folded_of = [&](Number n) { return addresses_[n - 1].folded; };
  const auto sent_at = [&](std::uint64_t i, Room&) { return addresses_[i].folded; };
  walk(addresses_.size(), registered_, sent_at, [&](std::uint64_t i, std::uint64_t hash) {
    const Address a = addresses_[i];
    if (!a.names_mailboxes) return;
    const auto record = static_cast<Number>(i + 1);
    if (const Number first = registered_.insert(a.folded, hash, record, folded_of); first != 0)
      duplicates_.emplace_back(record, first);
    else if (a.folded.size() > 1 && a.folded.starts_with('s'))
      inbox_like_.push_back(record);
  });
}

// Which first accounts have their inbox, found from the folder's side: "s" and an address.
void AccountCheck::find_inboxes(const std::vector<files::Entry>& entries) {
  has_inbox_.assign(addresses_.size(), false);
  for (const files::Entry& e : entries) {
    const std::string_view name = e.name;
    if (name.size() < 2 || !name.starts_with('s')) continue;
    if (const Number owner = find(name.substr(1)); owner != 0) has_inbox_[owner - 1] = true;
  }
}

void AccountCheck::check_each(Findings& findings) {
  auto duplicate = duplicates_.begin();
  for (std::uint64_t i = 0; i < addresses_.size(); ++i) {
    const Address a = addresses_[i];
    const auto record = static_cast<Number>(i + 1);
    if (!a.names_mailboxes) {
      findings.record_fault(rules::kAccountFile, record,
                            {"the address \"", a.written, "\" can name no mailbox file"});
      continue;
    }
    if (duplicate != duplicates_.end() && duplicate->first == record) {
      findings.record_fault(rules::kAccountFile, record,
                            {"the address ", a.written, " is registered already in record ",
                             std::to_string((duplicate++)->second), " (letter case aside)"});
      continue;
    }
    // A registration makes the inbox with the welcome message; without one that failed.
    if (!has_inbox_[i] && removing_ != a.folded) {
      Room room;
      findings.record_note(rules::kAccountFile, record,
                           {"the account ", a.written, " has no inbox ", inbox_of(a.folded, room),
                            ": its welcome message was never delivered"});
    }
  }
}

// Every inbox is "s" and an address, so only a sent file that begins with "s" can be another
// account's inbox: looked up from that side, the accounts of every other address cost nothing.
void AccountCheck::find_taken_inboxes() {
  const auto folded_of = [&](Number n) { return addresses_[n - 1].folded; };
  const auto owner_at = [&](std::uint64_t i, Room&) {
    return addresses_[inbox_like_[i] - 1].folded.substr(1);
  };
  walk(inbox_like_.size(), registered_, owner_at, [&](std::uint64_t i, std::uint64_t hash) {
    const Number sent = inbox_like_[i];
    const std::string_view owner = addresses_[sent - 1].folded.substr(1);
    if (const Number first = registered_.find(owner, hash, folded_of); first != 0)
      taken_inboxes_.emplace_back(first, sent);
  });
  std::sort(taken_inboxes_.begin(), taken_inboxes_.end());
}

// Every account's, the second of an address too: its inbox may be the sent file of the first
// account of another address (that of the administrator is "admin", which no inbox is), and its
// address may name a mailbox of the administrator.
void AccountCheck::check_between(Findings& findings) {
  find_taken_inboxes();
  auto duplicate = duplicates_.begin();
  for (std::uint64_t i = 0; i < addresses_.size(); ++i) {
    const Address a = addresses_[i];
    if (!a.names_mailboxes) continue;
    const auto record = static_cast<Number>(i + 1);
    Number first = record;
    if (duplicate != duplicates_.end() && duplicate->first == record) first = (duplicate++)->second;
    if (!taken_inboxes_.empty()) {
      const auto taken = std::lower_bound(taken_inboxes_.begin(), taken_inboxes_.end(),
                                          std::pair<Number, Number>(first, 0));
      if (taken != taken_inboxes_.end() && taken->first == first) {
        Room room;
        findings.record_fault(
            rules::kAccountFile, record,
            {"the inbox ", inbox_of(a.folded, room), " of ", a.written,
             " is the sent file of the address in record ", std::to_string(taken->second)});
      }
    }
    if (a.folded == kAdminSent || a.folded == kAdminInbox)
      findings.record_fault(
          rules::kAccountFile, record,
          {"the address ", a.written, " names a mailbox file of the administrator"});
  }
}

bool AccountCheck::owns(std::string_view name) const {
  if (name == kAdminSent || name == kAdminInbox) return true;
  if (std::find(removing_own_.begin(), removing_own_.end(), name) != removing_own_.end())
    return true;
  return find(name) != 0 || (name.starts_with('s') && find(name.substr(1)) != 0);
}

}  // namespace checking
