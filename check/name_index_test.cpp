/*
 * Checks that NameIndex finds names through a table that does not hold them, and that name_hash
 * tells similar names apart. A Names list is passed to each insert and find to turn a number back
 * into its name, so its order must not change while the index is in use.
 */
#include "check/name_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace checking {
namespace {

// Names held outside the index, as the check holds them, numbered from 1.
struct Names {
  std::vector<std::string> list;
  std::string_view operator()(NameIndex::Number n) const { return list[n - 1]; }
};

TEST(NameIndex, FindsEachNameByItsNumberAndTellsTheFirstOfEqualNames) {
  Names names{{"ann@x.org", "bob@x.org", "ann@x.org", "", "a"}};
  NameIndex index(names.list.size());
  std::vector<NameIndex::Number> earlier;
  for (std::size_t i = 0; i < names.list.size(); ++i) {
    const std::string& name = names.list[i];
    earlier.push_back(
        index.insert(name, name_hash(name), static_cast<NameIndex::Number>(i + 1), names));
  }
  // The third name equals the first, so insert() gives 1 and stores nothing. The empty name is
  // added like the others: a free slot is known by its number 0.
  EXPECT_EQ(earlier, (std::vector<NameIndex::Number>{0, 0, 1, 0, 0}));
  EXPECT_EQ(index.find("ann@x.org", names), 1u);
  EXPECT_EQ(index.find("bob@x.org", names), 2u);
  EXPECT_EQ(index.find("", names), 4u);
  EXPECT_EQ(index.find("a", names), 5u);
  EXPECT_EQ(index.find("ann@x.or", names), 0u);
  EXPECT_EQ(index.find("Ann@x.org", names), 0u);
}

// Filled to the most it was sized for, and past the caches: every name is found, none that
// was not added, whatever the names' hashes share.
TEST(NameIndex, HoldsAllItWasSizedFor) {
  Names names;
  for (int i = 0; i < 200000; ++i) names.list.push_back("user" + std::to_string(i) + "@bench.org");
  // 3/4 of 262144 slots is 196608, too few, so the table gets 524288.
  NameIndex index(names.list.size());
  for (std::size_t i = 0; i < names.list.size(); ++i)
    ASSERT_EQ(index.insert(names.list[i], name_hash(names.list[i]),
                           static_cast<NameIndex::Number>(i + 1), names),
              0u)
        << names.list[i];
  for (std::size_t i = 0; i < names.list.size(); i += 997)
    EXPECT_EQ(index.find(names.list[i], names), i + 1) << names.list[i];
  EXPECT_EQ(index.find("user200000@bench.org", names), 0u);
  EXPECT_EQ(index.find("suser1@bench.org", names), 0u);
}

TEST(NameIndex, HashesTellApartNamesThatDifferInOneByteAnywhere) {
  // These 29 bytes make three whole words and a tail of five, so both paths of the hash are tried.
  const std::string name = "abcdefghijklmnopqrstuvwxyz012";
  for (std::size_t at = 0; at < name.size(); ++at) {
    std::string other = name;
    other[at] ^= 1;
    EXPECT_NE(name_hash(name), name_hash(other)) << at;
    // Within a word, the added zero byte equals the tail's padding; only the length in the hash's
    // starting value differs.
    EXPECT_NE(name_hash(name.substr(0, at)), name_hash(name.substr(0, at) + '\0')) << at;
  }
}

}  // namespace
}  // namespace checking
