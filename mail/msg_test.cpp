/*
 * Checks the date stamp and the welcome message under an overridden clock, so that whole strings
 * can be compared.
 */
#include "mail/msg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/globals.h"
#include "base/clock.h"
#include "testing/golden_session.h"

namespace mail {
namespace {

// The screens' stamp: the record keeps 22 characters, the shared state the whole text.
TEST(Msg, GettimeStampsNowAndPointsTheSharedDateAtTheWholeStamp) {
  base::ClockOverride clock(testing_support::golden_clock);
  msg m;
  m.gettime();
  // Twenty-two characters end inside the year: 2024 reads back as 20.
  EXPECT_EQ(m.date_text(), "Tue Mar 05 09:05:07 20");
  ASSERT_NE(app::g.date, nullptr);
  EXPECT_STREQ(app::g.date, "Tue Mar 05 09:05:07 2024\n");
}

TEST(Msg, WelcomeMessageKeepsItsRecipientAndIsStampedNow) {
  base::ClockOverride clock(testing_support::golden_clock);
  msg m;
  std::strcpy(m.toid, "last@recipient");
  // The welcome must replace this 42 with its own id 1, while the recipient set above must
  // survive.
  m.setmsgid(42);
  m.setdefaultmsg("Ann Lee");
  EXPECT_EQ(m.retimsgid(), 1);
  EXPECT_STREQ(m.sub, "WELCOME");
  EXPECT_STREQ(m.toid, "last@recipient");
  EXPECT_EQ(m.date_text(), "Tue Mar 05 09:05:07 20");
}

}  // namespace
}  // namespace mail
