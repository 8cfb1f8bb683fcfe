#pragma once
// Files for the benchmarks, written in one go from the program's own record images.

#include <cstddef>
#include <filesystem>
#include <string>

namespace bench {

// `count` accounts and then one more, `last` with the password "pw", so that signing in as
// `last` scans the whole file.
void write_accounts(const std::filesystem::path& file, std::size_t count,
                    const std::string& last = "last@bench.org");
// `count` messages to the inbox of "ann@bench.org", ids 16, 17, ... wrapping within 16 bits.
void write_mailbox(const std::filesystem::path& file, std::size_t count);
// `count` messages to the same inbox that all have the id 16, so that a read by id matches
// every one.
void write_matching_mailbox(const std::filesystem::path& file, std::size_t count);
// The same messages as an mbox, for a mail reader to list.
void write_mbox(const std::filesystem::path& file, std::size_t count);
// A whole folder for the health check in `folder`, owner-only like the program's: `count`
// accounts, and `count` messages spread evenly over the inboxes of `mailboxes` of them (so that
// many accounts stand in few files: the other accounts have no inbox, which the check notes).
void write_folder(const std::filesystem::path& folder, std::size_t count, std::size_t mailboxes);

}  // namespace bench
