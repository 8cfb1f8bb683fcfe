#include "rules/delivery.h"

#include <gtest/gtest.h>

#include <string>

#include "files/fixed_text.h"

namespace rules {
namespace {

// What a client sends is delivered only as the compose screen could have typed it.
TEST(Composed, OnlyWhatTheComposeScreenCouldHaveTakenIsDelivered) {
  const struct {
    const char* what;
    std::string to, subject, body;
    bool taken;
  } cases[] = {
      {"a message", "bob@x.org", "Hi\tthere", "Two\nlines\tand a tab", true},
      {"an empty message", "bob@x.org", "", "", true},
      {"a body of 254 characters", "bob@x.org", "s", std::string(254, 'b'), true},
      {"a recipient of two words", "bob x@y.z", "s", "b", false},
      {"a recipient with a line end", "bob@x.org\n", "s", "b", false},
      {"a subject of two lines", "bob@x.org", "s\nFrom: admin", "b", false},
      {"a subject with a return", "bob@x.org", "s\r", "b", false},
      {"a body with its end mark", "bob@x.org", "s", "b#c", false},
      {"a body with another control", "bob@x.org", "s", "b\x1b[2J", false},
  };
  for (const auto& c : cases) {
    Message m;
    files::set_text(m.toid, c.to);
    files::set_text(m.sub, c.subject);
    files::set_text(m.body, c.body);
    EXPECT_EQ(check_composed(m).ok(), c.taken) << c.what;
  }
}

}  // namespace
}  // namespace rules
