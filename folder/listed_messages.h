#pragma once
// What a listing keeps of the records it showed, so that a delete by id takes those records
// alone, known by their digests (rules::delete_messages), whatever another program did to the
// mailbox meanwhile.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/status.h"
#include "files/record_file.h"
#include "rules/message.h"

namespace folder {

class ListedMessages {
 public:
  virtual ~ListedMessages() = default;
  // The digests of the listed records of id `id`, each as often as it was listed; the Status
  // says why they cannot be told.
  virtual base::Status digests_of(int id, std::vector<rules::Message::Digest>* digests) = 0;
};

// Every record's id and digest, taken as the records pass: for a listing whose file is not
// here to be read again (through the service).
class DigestsAsListed : public ListedMessages {
 public:
  // Whole record images back to back, as the listing is handed them.
  void add(std::span<const std::uint8_t> images);
  base::Status digests_of(int id, std::vector<rules::Message::Digest>* digests) override;

 private:
  struct Row {
    int id;
    rules::Message::Digest digest;
  };
  std::vector<Row> rows_;
};

// The listed file itself, kept open: the listing pays nothing a record, and a delete digests
// only the records of its id, read again from the bytes that were listed.
class ListedInFile : public ListedMessages {
 public:
  ListedInFile(std::unique_ptr<files::KeptRecords> file, std::uint64_t records)
      : file_(std::move(file)), records_(records) {}
  base::Status digests_of(int id, std::vector<rules::Message::Digest>* digests) override;

 private:
  std::unique_ptr<files::KeptRecords> file_;
  std::uint64_t records_;  // how many the listing showed, from the front of the file
};

}  // namespace folder
