# The page in a real browser: a small client of the browser's DevTools protocol and the tests
# that drive headless Chromium with it. Without Chromium they skip, saying so.

add_library(zjtesting_browser STATIC
  testing/devtools.cpp
  testing/page_picture.cpp
  testing/web_server.cpp)
target_link_libraries(zjtesting_browser PUBLIC zjtesting)
target_compile_definitions(zjtesting_browser PRIVATE ZJMAIL_BINARY="$<TARGET_FILE:zjmail>")

# The client on pages of its own: a second or two.
add_executable(zjmail_devtools_tests tests/web/devtools_test.cpp)
target_link_libraries(zjmail_devtools_tests PRIVATE zjtesting_browser GTest::gtest_main)
gtest_discover_tests(zjmail_devtools_tests DISCOVERY_TIMEOUT 60
  PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")

# The page in a browser, served by `zjmail serve`: sessions of many seconds each.
add_executable(zjmail_browser_tests
  tests/web/web_page_fixture.cpp
  tests/web/browser_session_test.cpp)
target_link_libraries(zjmail_browser_tests PRIVATE zjtesting_browser GTest::gtest_main)
target_compile_definitions(zjmail_browser_tests PRIVATE
  ZJMAIL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  ZJMAIL_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(zjmail_browser_tests zjmail)
gtest_discover_tests(zjmail_browser_tests DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS slow SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")

# The web page measured: key to frame in the browser, bytes a key, memory a session, sessions
# held at once (bench/web_rows.sh reads its figures).
find_package(Boost 1.74 REQUIRED)
add_executable(zjmail_web_bench bench/web_figures.cpp bench/web_sessions.cpp)
target_link_libraries(zjmail_web_bench PRIVATE zjtesting_browser Boost::headers)
