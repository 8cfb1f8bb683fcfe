// The copies a first look and a way through tell are those of the table of every record seen,
// whatever mix of repeats, the hash 0 and filter collisions the records bring.

#include "export/repeated_records.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "export/seen_records.h"

namespace exporting {
namespace {

std::vector<std::uint32_t> copies_in_one_look(const std::vector<std::uint64_t>& hashes) {
  SeenRecords seen(hashes.size());
  std::vector<std::uint32_t> copies;
  for (const std::uint64_t hash : hashes) copies.push_back(seen.copy_of(hash));
  return copies;
}

std::vector<std::uint32_t> copies_after_a_look(const std::vector<std::uint64_t>& hashes,
                                               std::uint64_t announced) {
  RepeatedRecords repeated(announced);
  for (const std::uint64_t hash : hashes) repeated.look(hash);
  std::vector<std::uint32_t> copies;
  for (const std::uint64_t hash : hashes) copies.push_back(repeated.copy_of(hash));
  return copies;
}

TEST(RepeatedRecords, TellTheCopiesTheTableOfEveryRecordTells) {
  std::mt19937_64 random(7);
  std::vector<std::uint64_t> many;  // distinct hashes, and repeats of earlier ones
  for (int i = 0; i < 200000; ++i)
    many.push_back(i % 50 == 49 ? many[random() % many.size()] : random());
  struct Case {
    const char* what;
    std::vector<std::uint64_t> hashes;
    std::uint64_t announced;  // the records the filter is made for
  };
  const Case cases[] = {
      {"none", {}, 0},
      {"one", {5}, 1},
      {"repeats in a row and apart", {5, 5, 9, 5, 9, 7}, 6},
      {"the hash 0, which marks a free slot", {0, 3, 0, 0, 3}, 5},
      // A filter far too small for its records: nearly every hash is taken for a repeat, the
      // table of those that may repeat grows many times over, and every copy stays right.
      {"many records in a tiny filter", many, 64},
      {"many records, some repeated", many, many.size()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(copies_after_a_look(c.hashes, c.announced), copies_in_one_look(c.hashes)) << c.what;
}

}  // namespace
}  // namespace exporting
