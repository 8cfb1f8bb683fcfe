#include "service/turns.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "base/interrupt.h"

namespace service {
namespace {

constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(30);
const files::LockSet kFolder = files::LockSet::whole();

class TurnsTest : public testing::Test {
 protected:
  // Starts `requests` requests of the client side by side, each recording its turn.
  void flood(uid_t uid, int requests) {
    for (int i = 0; i < requests; ++i) {
      threads_.emplace_back([this, uid] {
        Turn turn;
        ASSERT_TRUE(turns_.take({uid, ""}, kFolder, kPatience, &turn).ok());
        const std::lock_guard hold(mutex_);
        order_.push_back(uid);
      });
    }
  }
  // Takes a turn on a thread of its own, noting the client once it has it.
  void take_aside(uid_t uid, const files::LockSet& ranges, Sharing sharing) {
    threads_.emplace_back([this, uid, ranges, sharing] {
      Turn turn;
      ASSERT_TRUE(turns_.take({uid, ""}, ranges, sharing, kPatience, &turn).ok());
      const std::lock_guard hold(mutex_);
      order_.push_back(uid);
    });
  }
  void wait_for_waiting(std::size_t n) {
    while (turns_.waiting() < n) std::this_thread::yield();
  }
  void join() {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  Turns turns_;
  std::mutex mutex_;
  std::vector<uid_t> order_;
  std::vector<std::thread> threads_;
};

TEST_F(TurnsTest, WaitingClientsTakeTurnsRoundByRound) {
  constexpr uid_t kClients = 20;
  constexpr int kRequests = 5;
  {
    Turn held;
    ASSERT_TRUE(turns_.take({1, ""}, kFolder, kPatience, &held).ok());
    for (uid_t c = 0; c < kClients; ++c) flood(100 + c, kRequests);
    wait_for_waiting(kClients * kRequests);
  }
  join();
  ASSERT_EQ(order_.size(), kClients * kRequests);
  for (std::size_t round = 0; round < kRequests; ++round) {
    const std::set<uid_t> served(order_.begin() + round * kClients,
                                 order_.begin() + (round + 1) * kClients);
    EXPECT_EQ(served.size(), kClients) << "round " << round;
  }
}

// Twenty clients that flood the service have all been served; a newcomer goes before them all.
TEST_F(TurnsTest, ANewcomerWaitsOneTurnAtMostBehindClientsThatFlood) {
  constexpr uid_t kClients = 20;
  for (uid_t c = 0; c < kClients; ++c) flood(100 + c, 1);
  join();
  order_.clear();
  {
    Turn held;
    ASSERT_TRUE(turns_.take({100, ""}, kFolder, kPatience, &held).ok());
    for (uid_t c = 0; c < kClients; ++c) flood(100 + c, 3);
    wait_for_waiting(3 * kClients);
    flood(7, 1);
    wait_for_waiting(3 * kClients + 1);
  }
  join();
  ASSERT_FALSE(order_.empty());
  EXPECT_EQ(order_.front(), 7u);
}

TEST_F(TurnsTest, AWaitEndsWhenTheFolderStaysBusyOrTheProgramEnds) {
  Turn held;
  ASSERT_TRUE(turns_.take({1, ""}, kFolder, kPatience, &held).ok());
  Turn turn;
  EXPECT_EQ(turns_.take({2, ""}, kFolder, std::chrono::milliseconds(100), &turn).message(),
            "the folder is busy");
  EXPECT_EQ(turns_.waiting(), 0u);
  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    base::set_termination_signal(SIGTERM);
  });
  const Status waited = turns_.take({2, ""}, kFolder, std::chrono::minutes(10), &turn);
  signaller.join();
  base::set_termination_signal(0);
  EXPECT_EQ(waited.message(), "the program is ending");
  held = Turn();
  EXPECT_TRUE(turns_.take({2, ""}, kFolder, kPatience, &turn).ok()) << "a released turn is free";
}

// A turn for other ranges goes at once beside a held one; one for the same range waits.
TEST_F(TurnsTest, TurnsForRangesApartGoSideBySide) {
  Turn ann;
  ASSERT_TRUE(turns_.take({1, ""}, files::LockSet{"sann@x.org"}, kPatience, &ann).ok());
  Turn bob;
  EXPECT_TRUE(
      turns_.take({2, ""}, files::LockSet{"sbob@x.org"}, std::chrono::milliseconds(100), &bob)
          .ok());
  Turn again;
  EXPECT_EQ(
      turns_.take({3, ""}, files::LockSet{"sann@x.org"}, std::chrono::milliseconds(100), &again)
          .message(),
      "the folder is busy");
  EXPECT_EQ(turns_.waiting(), 0u);
}

// A request for the whole folder waiting for one range keeps every range from the requests
// behind it, so a stream of small requests cannot keep it waiting for ever; once it has gone
// and is done, they go.
TEST_F(TurnsTest, ARequestWaitingForManyRangesIsNotOvertakenByLaterOnes) {
  std::optional<Turn> ann(std::in_place);
  ASSERT_TRUE(turns_.take({1, ""}, files::LockSet{"sann@x.org"}, kPatience, &*ann).ok());
  take_aside(2, kFolder, Sharing::kNone);
  wait_for_waiting(1);
  Turn bob;
  EXPECT_EQ(turns_.take({3, ""}, files::LockSet{"sbob@x.org"}, std::chrono::milliseconds(100), &bob)
                .message(),
            "the folder is busy");
  take_aside(3, files::LockSet{"sbob@x.org"}, Sharing::kNone);
  wait_for_waiting(2);
  ann.reset();
  join();
  EXPECT_EQ(order_, (std::vector<uid_t>{2, 3}));
}

// Appends to one mailbox hold their turns at once, so that their records can share a write;
// work of another kind on the mailbox waits for them, and they for it.
TEST_F(TurnsTest, AppendsShareTheirTurnsAndNothingElseDoes) {
  const files::LockSet bob{"sbob@x.org"};
  constexpr auto kShort = std::chrono::milliseconds(100);
  std::optional<Turn> first(std::in_place), second(std::in_place);
  ASSERT_TRUE(turns_.take({1, ""}, bob, Sharing::kWithAppends, kPatience, &*first).ok());
  ASSERT_TRUE(turns_.take({2, ""}, bob, Sharing::kWithAppends, kShort, &*second).ok());
  Turn rewrite;
  EXPECT_EQ(turns_.take({3, ""}, bob, Sharing::kNone, kShort, &rewrite).message(),
            "the folder is busy");
  first.reset();
  second.reset();
  ASSERT_TRUE(turns_.take({3, ""}, bob, Sharing::kNone, kShort, &rewrite).ok());
  Turn append;
  EXPECT_EQ(turns_.take({1, ""}, bob, Sharing::kWithAppends, kShort, &append).message(),
            "the folder is busy");
}

// A rewrite waiting for the appends under way keeps its mailbox from appends that come after
// it, so a stream of sends cannot keep a delete waiting for ever.
TEST_F(TurnsTest, AWaitingRewriteIsNotOvertakenByLaterAppends) {
  const files::LockSet bob{"sbob@x.org"};
  std::optional<Turn> append(std::in_place);
  ASSERT_TRUE(turns_.take({1, ""}, bob, Sharing::kWithAppends, kPatience, &*append).ok());
  take_aside(2, bob, Sharing::kNone);
  wait_for_waiting(1);
  take_aside(3, bob, Sharing::kWithAppends);
  wait_for_waiting(2);
  append.reset();
  join();
  EXPECT_EQ(order_, (std::vector<uid_t>{2, 3}));
}

}  // namespace
}  // namespace service
