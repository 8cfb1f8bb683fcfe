/*
 * Collects the Message-IDs earlier exports wrote, from the headers of an mbox or of one message.
 * read_present_ids cuts the file into lines and feeds them in order to HeaderScanner, which tracks
 * whether it is in headers and gathers a folded value. When that header ends, our_message_id
 * parses the value and a match goes into the set. The scanner needs whole lines, and end() after
 * the last one.
 */
#include "export/present_ids.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "base/posix_file.h"

namespace exporting {
namespace {

constexpr std::size_t kBlock = 512 * 1024;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

bool names_message_id(std::string_view line) {
  constexpr std::string_view kName = "message-id:";
  if (line.size() < kName.size()) return false;
  for (std::size_t i = 0; i < kName.size(); ++i)
    if (static_cast<char>(std::tolower(static_cast<unsigned char>(line[i]))) != kName[i])
      return false;
  return true;
}

// Header lines, one at a time; a Message-ID may be folded onto the lines after its name.
class HeaderScanner {
 public:
  HeaderScanner(Holding holding, PresentIds& ids)
      : ids_(ids), in_headers_(holding == Holding::kMessage), one_(holding == Holding::kMessage) {}

  void line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // after_blank_ starts true, so the first line of an mbox can open a message; a "From " line
    // straight after body text cannot.
    if (!one_ && after_blank_ && line.starts_with("From ")) {
      end_header();
      in_headers_ = true;
    } else if (in_headers_ && line.empty()) {
      end_header();
      in_headers_ = false;
      // One message is finished at its first blank line, while an mbox goes on to look for the
      // next From line.
      done_ = one_;
    } else if (in_headers_ && (line.front() == ' ' || line.front() == '\t')) {
      if (in_id_) value_ += line;
    } else if (in_headers_) {
      end_header();
      in_id_ = names_message_id(line);
      // 11 is the length of "message-id:", already matched by names_message_id.
      if (in_id_) value_ = line.substr(11);
    }
    after_blank_ = line.empty();
  }

  void end() { end_header(); }
  bool done() const { return done_; }

 private:
  void end_header() {
    if (in_id_)
      if (const auto id = our_message_id(value_)) ids_.add(*id);
    in_id_ = false;
    value_.clear();
  }

  PresentIds& ids_;
  bool in_headers_;
  bool one_;
  bool after_blank_ = true;
  bool in_id_ = false;
  bool done_ = false;
  std::string value_;
};

}  // namespace

std::optional<MessageId> our_message_id(std::string_view value) {
  value = trimmed(value);
  constexpr std::string_view kEnd = "@zjmail>";
  // The shortest id is 1 + 16 + 2 + 8 = 27 characters, as in "<00000000000000ab.2@zjmail>". The
  // size is tested first, so that value[17] is in range.
  if (value.size() < 1 + 16 + 2 + kEnd.size() || value[0] != '<' || value[17] != '.' ||
      !value.ends_with(kEnd))
    return std::nullopt;
  MessageId id;
  const char* hex = value.data() + 1;
  // from_chars would take capital hex digits too, so the lower-case form is checked beforehand.
  for (const char* c = hex; c < hex + 16; ++c)
    if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f'))) return std::nullopt;
  if (std::from_chars(hex, hex + 16, id.hash, 16).ptr != hex + 16) return std::nullopt;
  const char* copy = value.data() + 18;
  const char* copy_end = value.data() + value.size() - kEnd.size();
  const auto parsed = std::from_chars(copy, copy_end, id.copy);
  // The copy number must fill all the space before the end mark: "2x" stops early and a number too
  // large sets ec, and both are refused.
  if (parsed.ec != std::errc() || parsed.ptr != copy_end) return std::nullopt;
  return id;
}

base::Status read_present_ids(int fd, Holding holding, PresentIds* ids) {
  HeaderScanner scanner(holding, *ids);
  std::vector<char> block(kBlock);
  std::string partial;  // a line begun in the block before
  off_t at = 0;
  while (!scanner.done()) {
    // pread takes its own offset, so the descriptor's file position is neither used nor moved.
    const ssize_t got = base::retry([&] { return ::pread(fd, block.data(), block.size(), at); });
    if (got < 0) return base::Status::error(base::plain_reason(errno));
    if (got == 0) break;
    at += got;
    std::string_view text(block.data(), static_cast<std::size_t>(got));
    for (std::size_t nl; !scanner.done() && (nl = text.find('\n')) != std::string_view::npos;) {
      if (partial.empty()) {
        scanner.line(text.substr(0, nl));
      } else {
        partial.append(text.substr(0, nl));
        scanner.line(partial);
        partial.clear();
      }
      text.remove_prefix(nl + 1);
    }
    // Appended, not assigned, because a line longer than a block gathers its pieces over several
    // reads.
    partial.append(text);
  }
  // A last line without a newline is still scanned, and end() then stores an id that no blank line
  // followed.
  if (!partial.empty() && !scanner.done()) scanner.line(partial);
  scanner.end();
  return base::Status::success();
}

}  // namespace exporting
