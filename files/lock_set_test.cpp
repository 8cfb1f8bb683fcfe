// The layout of the folder's lock: what every program of a folder must agree on.

#include "files/lock_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace files {
namespace {

TEST(LockSet, TheAccountFileHasARangeOfItsOwnAndOtherNamesAStableOne) {
  EXPECT_EQ(lock_range(kOwnRangeFile), 0u);
  // Pinned: a change of the hash would let two builds of the program lock apart.
  EXPECT_EQ(lock_range("sann@x.org"), lock_range(std::string("sann@x.org")));
  EXPECT_EQ(lock_range(""), 806u);
  // The hash of "a" leaves remainder 3212 modulo kNameRanges, and the 1 added to keep range 0 free
  // makes it 3213.
  EXPECT_EQ(lock_range("a"), 3213u);
  std::set<std::size_t> ranges;
  for (int i = 0; i < 1000; ++i) {
    const std::size_t range = lock_range("s" + std::to_string(i) + "@x.org");
    EXPECT_GE(range, 1u);
    EXPECT_LE(range, kNameRanges);
    ranges.insert(range);
  }
  // An even spread of 1000 names over 4096 ranges would fill about 887 of them, so 850 leaves room
  // for ordinary collisions.
  EXPECT_GT(ranges.size(), 850u) << "names crowd onto few ranges";
}

TEST(LockSet, SpansAreAscendingWithNeighboursJoined) {
  const auto span_of = [](std::size_t range) { return LockSpan{range, 1}; };
  struct Case {
    const char* what;
    LockSet set;
    std::vector<LockSpan> spans;
  };
  LockSet both{kOwnRangeFile};
  both |= LockSet{"a"};
  // Length 0 appears only where the set still holds its tail bit. Cutting the whole set before
  // range 3213 drops that bit, so the stretch gets the finite length 3213, covering ranges 0 to
  // 3212.
  const Case cases[] = {
      {"nothing", LockSet{}, {}},
      {"one name", LockSet{"a"}, {span_of(lock_range("a"))}},
      {"a name twice", LockSet{"a", "a"}, {span_of(lock_range("a"))}},
      {"two names, lower first", both, {span_of(0), span_of(lock_range("a"))}},
      {"the whole folder", LockSet::whole(), {{0, 0}}},
      {"all but the account file", LockSet::whole().without({kOwnRangeFile}), {{1, 0}}},
      {"the whole folder up to a name",
       LockSet::whole().before(lock_range("a")),
       {{0, lock_range("a")}}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.set.spans(), c.spans) << c.what;
}

// The negative checks need "a" and "b" to hash to different ranges; were they to share one, each
// set would cover the other.
TEST(LockSet, SetsCompareByTheirRanges) {
  const LockSet a{"a"};
  const LockSet ab{"a", "b"};
  EXPECT_TRUE(ab.covers(a));
  EXPECT_FALSE(a.covers(ab));
  EXPECT_TRUE(a.overlaps(ab));
  EXPECT_FALSE(a.overlaps(LockSet{"b"}));
  EXPECT_TRUE(LockSet::whole().covers(ab));
  EXPECT_EQ(ab.without(a), LockSet{"b"});
  EXPECT_EQ(ab.end(), std::max(lock_range("a"), lock_range("b")) + 1);
  EXPECT_EQ(LockSet{}.end(), 0u);
  EXPECT_TRUE(LockSet{}.empty());
  // Cuts at either limit leave nothing: no range lies at or past end(), and none lies before 0.
  EXPECT_EQ(ab.from(ab.end()), LockSet{});
  EXPECT_EQ(ab.before(0), LockSet{});
}

}  // namespace
}  // namespace files
