/*
 * Drives Limits through a clock that the tests step by hand, so windows of an hour and waits of a
 * minute pass at once and the expected waits and messages come out exact. The fixture gives each
 * test a fresh Limits with default settings. Its two helpers either carry an attempt through to a
 * failure, moving the clock by the wait, or begin one only to read its wait. Connection slots are
 * tested apart from the fixture, with small limits and the real clock, since no time enters into
 * them.
 */
#include "service/limits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace service {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Time that moves only when told.
class StepClock : public Clock {
 public:
  TimePoint now() const override { return TimePoint(TimePoint::duration(ticks_.load())); }
  void advance(TimePoint::duration by) { ticks_ += by.count(); }
  // Moves the clock forward only. When another thread changes the ticks first, the exchange fails,
  // reloads seen and the loop checks again: threads aiming at 7 and 9 seconds leave the clock at 9
  // in either order.
  void advance_to(TimePoint when) {
    auto seen = ticks_.load();
    while (seen < when.time_since_epoch().count() &&
           !ticks_.compare_exchange_weak(seen, when.time_since_epoch().count())) {
    }
  }

 private:
  // Starts 1000 hours in, so that the default TimePoint of a fresh count lies far in the past and
  // not at the present moment.
  std::atomic<TimePoint::rep> ticks_{TimePoint::duration(std::chrono::hours(1000)).count()};
};

class LimitsTest : public testing::Test {
 protected:
  // A failed attempt made once its wait is over; returns the wait.
  milliseconds fail(const Client& client, std::string_view account) {
    SignInAttempt attempt;
    const Status begun = limits_.begin_sign_in(client, account, &attempt);
    EXPECT_TRUE(begun.ok()) << begun.message();
    clock_.advance(attempt.wait());
    attempt.failed();
    return attempt.wait();
  }
  // The attempt is dropped on return without an outcome, so asking for the wait changes no count
  // and leaves nothing under way.
  milliseconds wait_of(const Client& client, std::string_view account) {
    SignInAttempt attempt;
    EXPECT_TRUE(limits_.begin_sign_in(client, account, &attempt).ok());
    return attempt.wait();
  }

  Config config_;
  StepClock clock_;
  // Keeps a reference to clock_, which must therefore be declared before it and outlive it.
  Limits limits_{config_, clock_};
  const Client alice_{1000, ""};
};

// Guesses made side by side wait their turn: the verdicts come 2, 4, 8 seconds apart.
TEST_F(LimitsTest, ParallelGuessesAtOneAccountGetVerdictsOnlyAtTheDoublingPace) {
  constexpr int kGuessers = 600;
  std::mutex mutex;
  std::vector<TimePoint> verdicts;
  std::atomic<bool> done = false;
  std::vector<std::thread> guessers;
  for (int g = 0; g < kGuessers; ++g) {
    guessers.emplace_back([&] {
      while (!done) {
        SignInAttempt attempt;
        // Refused while another thread's attempt is under way; the guesser yields and tries again
        // until five verdicts are in.
        if (!limits_.begin_sign_in(alice_, "Bob", &attempt).ok()) {
          std::this_thread::yield();
          continue;
        }
        // Only the thread holding the attempt gets here, so the clock stands still between its
        // verdict and the start of the next attempt. That makes the gaps exact.
        clock_.advance_to(clock_.now() + attempt.wait());  // the service waits, then checks
        const std::lock_guard hold(mutex);
        // A thread may have begun an attempt after the fifth verdict but before it saw done; a
        // sixth verdict would break the count checked below.
        if (verdicts.size() == 5) break;  // the attempt is dropped: no verdict
        verdicts.push_back(clock_.now());
        attempt.failed();
        if (verdicts.size() == 5) done = true;
      }
    });
  }
  for (std::thread& guesser : guessers) guesser.join();
  ASSERT_EQ(verdicts.size(), 5u);
  // The first verdict comes without a wait; the four gaps after it are the waits earned by one,
  // two, three and four failures.
  const std::vector<seconds> gaps = {seconds(2), seconds(4), seconds(8), seconds(16)};
  for (std::size_t i = 0; i < gaps.size(); ++i)
    EXPECT_EQ(verdicts[i + 1] - verdicts[i], gaps[i]) << "after verdict " << i;
}

TEST_F(LimitsTest, TheWaitDoublesUpToItsMostAndASuccessAfterItClearsTheFailures) {
  std::vector<milliseconds> waits;
  for (int i = 0; i < 8; ++i) waits.push_back(fail(alice_, "bob"));
  // The seventh wait would be 64 seconds by doubling and is held at 60, as is the eighth.
  const std::vector<milliseconds> expected = {seconds(0),  seconds(2),  seconds(4),  seconds(8),
                                              seconds(16), seconds(32), seconds(60), seconds(60)};
  EXPECT_EQ(waits, expected);
  EXPECT_EQ(wait_of({1001, ""}, "bob"), seconds(0)) << "another login has its own count";
  EXPECT_EQ(wait_of({1000, "10.0.0.7"}, "bob"), seconds(0)) << "so has a tagged client";

  SignInAttempt attempt;
  ASSERT_TRUE(limits_.begin_sign_in(alice_, "BOB", &attempt).ok());
  EXPECT_EQ(attempt.wait(), seconds(60)) << "letter case makes no other account";
  clock_.advance(attempt.wait());
  attempt.succeeded();
  EXPECT_EQ(wait_of(alice_, "bob"), seconds(0));
}

TEST_F(LimitsTest, AnAttemptUnderWayHoldsOffTheNextAndOneDroppedCountsForNothing) {
  fail(alice_, "bob");
  {
    SignInAttempt first;
    ASSERT_TRUE(limits_.begin_sign_in(alice_, "bob", &first).ok());
    SignInAttempt second;
    EXPECT_EQ(limits_.begin_sign_in(alice_, "bob", &second).message(),
              "a sign-in of yours to this account is under way");
    EXPECT_TRUE(limits_.begin_sign_in(alice_, "carol", &second).ok());
  }
  // Still the wait for one failure: had the dropped attempt counted, it would be 4 seconds.
  EXPECT_EQ(wait_of(alice_, "bob"), seconds(2));
}

TEST_F(LimitsTest, ManyFailuresAtAnAccountSlowEveryoneThereAndManyByAClientStopIt) {
  // Each login fails once, so its own wait is zero and the clock does not move: all 20 failures
  // fall in one window of the account.
  for (uid_t uid = 2000; uid < 2020; ++uid) fail({uid, ""}, "bob");
  EXPECT_EQ(wait_of(alice_, "bob"), seconds(0)) << "20 failures an hour are let be";
  // The 21st failure at the account is the one that slows it, even for a client with no failures
  // of its own there.
  fail({2020, ""}, "bob");
  EXPECT_EQ(wait_of(alice_, "bob"), seconds(10));
  EXPECT_EQ(wait_of(alice_, "carol"), seconds(0));

  // A new name each time keeps every wait at zero, so the client's hour has not advanced and the
  // message below says a full 60 minutes.
  for (int i = 0; i < 51; ++i) fail(alice_, "name" + std::to_string(i));
  SignInAttempt attempt;
  EXPECT_EQ(limits_.begin_sign_in(alice_, "dave", &attempt).message(),
            "too many failed sign-ins from you this hour: try again in 60 minutes");
  EXPECT_TRUE(limits_.begin_sign_in({1001, ""}, "dave", &attempt).ok());
  clock_.advance(std::chrono::hours(1));
  EXPECT_EQ(wait_of(alice_, "dave"), seconds(0));
  EXPECT_EQ(wait_of(alice_, "bob"), seconds(0)) << "an hour forgets the account's failures";
}

TEST_F(LimitsTest, RegistrationsAndBytesSentLastAnHourForEachClient) {
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(limits_.take_registration(alice_).ok()) << i;
  clock_.advance(std::chrono::minutes(20));
  // The window opened with the first registration, 20 minutes ago, which leaves 40.
  EXPECT_EQ(limits_.take_registration(alice_).message(),
            "too many registrations from you this hour: try again in 40 minutes");
  EXPECT_TRUE(limits_.take_registration({1000, "10.0.0.7"}).ok());

  // Two halves of 1 << 20 fill the allowance exactly, so one more byte is refused. This window
  // opens here, not with the registrations, hence 60 minutes and not 40.
  EXPECT_TRUE(limits_.take_sent_bytes(alice_, 1 << 19).ok());
  EXPECT_TRUE(limits_.take_sent_bytes(alice_, 1 << 19).ok());
  EXPECT_EQ(limits_.take_sent_bytes(alice_, 1).message(),
            "you have sent as much mail as you may this hour: try again in 60 minutes");
  // No wait could make room for this message, so it gets another answer. The refusal uses up
  // nothing: the full allowance is accepted right after.
  EXPECT_EQ(limits_.take_sent_bytes({1001, ""}, (1 << 20) + 1).message(),
            "the message is larger than all the mail you may send in an hour");
  EXPECT_TRUE(limits_.take_sent_bytes({1001, ""}, 1 << 20).ok());

  clock_.advance(std::chrono::hours(1));
  EXPECT_TRUE(limits_.take_registration(alice_).ok());
  EXPECT_TRUE(limits_.take_sent_bytes(alice_, 1 << 20).ok());
}

TEST(LimitsConnectionsTest, ConnectionsAreCountedForTheClientAndInAllWhileTheirSlotsLive) {
  Config config;
  config.connections = 2;
  config.connections_all = 3;
  SteadyClock clock;
  Limits limits(config, clock);
  // Declared after limits so that the slots are destroyed first, while the object they give their
  // counts back to still exists.
  std::vector<ConnectionSlot> slots(4);
  ASSERT_TRUE(limits.connect({1000, ""}, &slots[0]).ok());
  ASSERT_TRUE(limits.connect({1000, ""}, &slots[1]).ok());
  EXPECT_EQ(limits.connect({1000, ""}, &slots[2]).message(),
            "you have 2 connections to the mail service open already");
  ASSERT_TRUE(limits.connect({1001, ""}, &slots[2]).ok());
  // This client has no connection yet; it is the total of 3 that is full.
  EXPECT_EQ(limits.connect({1002, ""}, &slots[3]).message(),
            "the mail service has as many connections as it can take; try again later");
  // Assigning an empty slot releases the first connection, bringing the total to 2.
  slots[0] = ConnectionSlot();
  EXPECT_TRUE(limits.connect({1002, ""}, &slots[3]).ok());
  slots[1] = std::move(slots[3]);  // the moved-over slot frees the one it replaces
  // Succeeds only if the move released the replaced connection and did not count the moved one
  // twice; otherwise the total would still be 3.
  EXPECT_TRUE(limits.connect({1000, ""}, &slots[0]).ok());
}

}  // namespace
}  // namespace service
