#include "files/fixed_text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace files {
namespace {

TEST(FixedText, CutsToFitAndZeroesTheRest) {
  char field[6];
  set_text(field, "abcdefgh");
  EXPECT_EQ(std::string_view(field, sizeof field), std::string_view("abcde\0", 6));
  set_text(field, "xy");
  EXPECT_EQ(std::string_view(field, sizeof field), std::string_view("xy\0\0\0\0", 6));
}

// A default view has no data pointer: the field is emptied without reading from it (the
// sanitized build stops at a copy from a null pointer).
TEST(FixedText, AViewWithoutDataEmptiesTheField) {
  char field[4] = {'a', 'b', 'c', '\0'};
  set_text(field, std::string_view{});
  EXPECT_EQ(std::string_view(field, sizeof field), std::string_view("\0\0\0\0", 4));
}

}  // namespace
}  // namespace files
