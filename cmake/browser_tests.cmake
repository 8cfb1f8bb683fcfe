# The page in a real browser: a small client of the browser's DevTools protocol and the tests
# that drive headless Chromium with it. Without Chromium they skip, saying so.

add_library(zjtesting_browser STATIC
  testing/devtools.cpp
  testing/page_picture.cpp)
target_link_libraries(zjtesting_browser PUBLIC zjtesting)

# The client on pages of its own: a second or two.
add_executable(zjmail_devtools_tests tests/web/devtools_test.cpp)
target_link_libraries(zjmail_devtools_tests PRIVATE zjtesting_browser GTest::gtest_main)
gtest_discover_tests(zjmail_devtools_tests DISCOVERY_TIMEOUT 60
  PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
