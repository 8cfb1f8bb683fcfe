#pragma once
// The Message-IDs an mbox or a Maildir holds already, so that an export added to it skips the
// messages it holds. Only ids of the form an export writes ("<hash.copy@zjmail>") are kept: no
// other message can be one of an export's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/status.h"
#include "export/message_text.h"

namespace exporting {

class PresentIds {
 public:
  void add(MessageId id) { ids_.insert(id); }
  bool contains(MessageId id) const { return ids_.contains(id); }
  bool empty() const { return ids_.empty(); }

 private:
  struct Hash {
    std::size_t operator()(MessageId id) const {
      return id.hash ^ (id.copy * 0x9E3779B97F4A7C15ull);
    }
  };
  std::unordered_set<MessageId, Hash> ids_;
};

// The id an export wrote, from the value of a Message-ID header; nullopt for any other.
std::optional<MessageId> our_message_id(std::string_view value);

enum class Holding {
  kMbox,     // messages, each from its "From " line after a blank line or the start
  kMessage,  // one message: only its headers are read
};

// The Message-IDs in the headers of what `fd` holds, read from its start; the body of a
// message is never taken for headers.
base::Status read_present_ids(int fd, Holding holding, PresentIds* ids);

}  // namespace exporting
