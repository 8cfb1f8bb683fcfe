# Everything but the program, built with ZJ_BUILD_TESTS: the tests, the probes, the benchmarks
# and the fuzz targets.

# Test doubles, fixtures and script helpers: linked only by the tests, the fuzz targets and the
# probes, never by the program.
add_library(zjtesting STATIC
  testing/faulty_disk.cpp
  testing/golden_images.cpp
  testing/pinned_run.cpp
  testing/scratch_dir.cpp
  testing/program_run.cpp
  testing/screen_expectations.cpp)
target_link_libraries(zjtesting PUBLIC zjcore nlohmann_json::nlohmann_json)
target_compile_definitions(zjtesting PRIVATE ZJMAIL_BINARY="$<TARGET_FILE:zjmail>")

# The terminal backend on its own, for looking at it and for the test that drives it in tmux.
add_executable(terminal_probe tests/terminal_probe.cpp)
target_link_libraries(terminal_probe PRIVATE zjterminal)

# Checks a capture of the terminal against the trace of the run, for the test of whole sessions.
add_executable(terminal_expect tests/terminal_expect.cpp)
target_link_libraries(terminal_expect PRIVATE zjtesting)
target_compile_definitions(terminal_expect PRIVATE ZJMAIL_BINARY="$<TARGET_FILE:zjmail>")

enable_testing()
include(GoogleTest)
file(GLOB ZJ_TEST_SOURCES CONFIGURE_DEPENDS
  app/*_test.cpp app/folder/*_test.cpp accounts/*_test.cpp mail/*_test.cpp rules/*_test.cpp folder/*_test.cpp service/*_test.cpp export/*_test.cpp
  check/*_test.cpp screen/*_test.cpp screen/terminal/*_test.cpp screen/window/*_test.cpp
  files/*_test.cpp service/*_test.cpp tests/*_test.cpp screen/web/*_test.cpp web/*_test.cpp)
add_executable(zjmail_tests ${ZJ_TEST_SOURCES})
target_link_libraries(zjmail_tests PRIVATE zjtesting zjservice zjwindow zjterminal zjweb X11::X11
  GTest::gtest_main)
target_compile_definitions(zjmail_tests PRIVATE
  ZJMAIL_BINARY="$<TARGET_FILE:zjmail>"
  ZJMAIL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  ZJMAIL_BUILD_DIR="${CMAKE_BINARY_DIR}"
  ZJMAIL_BINARY_SERVICE_SOCKET="${ZJ_SERVICE_SOCKET}"
  ZJMAIL_VERSION="${PROJECT_VERSION}")
add_dependencies(zjmail_tests zjmail)
# Compiled once for all the test sources: most of their compile time went to these two.
target_precompile_headers(zjmail_tests PRIVATE <gtest/gtest.h> <nlohmann/json.hpp>)
# Through a precompiled header g++ 12 no longer counts the standard library's string copies as
# system code, and takes string concatenations such as `std::string(n, ' ') + "text"` for writes
# out of bounds.
target_compile_options(zjmail_tests PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds -Wno-stringop-overflow>)

# The crash test's points go in stretches, each a ctest case of its own so that they run side
# by side; then one case checks that together they killed the program at every kind of step.
set(ZJ_CRASH_STRETCHES 12)
set(ZJ_CRASH_POINTS_DIR ${CMAKE_BINARY_DIR}/crash-points)
target_compile_definitions(zjmail_tests PRIVATE
  ZJ_CRASH_STRETCHES=${ZJ_CRASH_STRETCHES}
  ZJ_CRASH_POINTS_DIR="${ZJ_CRASH_POINTS_DIR}")
gtest_discover_tests(zjmail_tests DISCOVERY_TIMEOUT 60
  TEST_FILTER "-Stretches/Crash.*:CrashSteps.*:Slow*")
# Tests that wait out a limit of ten seconds or more: `make test` runs them, `make check` does not.
gtest_discover_tests(zjmail_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "Slow*"
  PROPERTIES LABELS slow)
math(EXPR last_stretch "${ZJ_CRASH_STRETCHES} - 1")
foreach(stretch RANGE ${last_stretch})
  add_test(NAME Crash.Stretch${stretch}
    COMMAND zjmail_tests --gtest_filter=Stretches/Crash.*/${stretch})
  set_tests_properties(Crash.Stretch${stretch} PROPERTIES FIXTURES_SETUP crash_points)
endforeach()
add_test(NAME Crash.EveryKindOfStep COMMAND zjmail_tests --gtest_filter=CrashSteps.*)
set_tests_properties(Crash.EveryKindOfStep PROPERTIES FIXTURES_REQUIRED crash_points)

# The shared folder's tests (as root) run a build of the service and of the program whose
# paths lie in a scratch folder of the build tree, the service as a user of its own that no
# account of the machine has. Each test binds a folder of its own over those paths in a mount
# namespace of its own, so they run side by side; never under the sanitizers.
if(NOT ZJ_SANITIZE)
  set(ZJ_SHARED_TEST_DIR ${CMAKE_BINARY_DIR}/shared-folder-test)
  set(ZJ_SCRATCH_SERVICE_UID 61990)
  set(ZJ_SCRATCH_PATHS ${ZJ_SHARED_TEST_DIR}/folder ${ZJ_SHARED_TEST_DIR}/admin-password
    ${ZJ_SHARED_TEST_DIR}/zjmail.conf ${ZJ_SHARED_TEST_DIR}/run/folder
    ${ZJ_SCRATCH_SERVICE_UID}:${ZJ_SCRATCH_SERVICE_UID})
  zj_program(zjmail_scratch_shared ${ZJ_SCRATCH_PATHS})
  zj_service(zjmail_scratch_service ${ZJ_SCRATCH_PATHS})
  add_executable(zjmail_shared_tests
    tests/shared_folder/service_fixture.cpp
    tests/shared_folder/shared_folder_test.cpp
    tests/shared_folder/service_attacks_test.cpp
    tests/shared_folder/web_sessions_test.cpp)
  target_link_libraries(zjmail_shared_tests PRIVATE zjtesting zjweb GTest::gtest_main)
  set(ZJ_SCRATCH_DEFINITIONS
    ZJMAIL_SCRATCH_PROGRAM="$<TARGET_FILE:zjmail_scratch_shared>"
    ZJMAIL_SCRATCH_SERVICE="$<TARGET_FILE:zjmail_scratch_service>"
    ZJMAIL_SCRATCH_SERVICE_UID=${ZJ_SCRATCH_SERVICE_UID}
    ZJMAIL_SHARED_TEST_DIR="${ZJ_SHARED_TEST_DIR}")
  target_compile_definitions(zjmail_shared_tests PRIVATE ${ZJ_SCRATCH_DEFINITIONS}
    ZJMAIL_BINARY="$<TARGET_FILE:zjmail>"
    ZJMAIL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(zjmail_shared_tests zjmail_scratch_shared zjmail_scratch_service zjmail-web)
  gtest_discover_tests(zjmail_shared_tests DISCOVERY_TIMEOUT 60
    PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")

  # Two computers and a file server made of namespaces (as root, with GlusterFS): minutes of
  # real network file system work, among the slow tests, alone; it skips, saying why, where the
  # machine cannot make them (`make test-network` runs it by itself).
  add_test(NAME network_folder.two_computers
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/network_folder/bed.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(network_folder.two_computers PROPERTIES LABELS slow TIMEOUT 600
    SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
  # Sends through the service in the same miniature, for bench/lock_rows.sh: no test of ctest.
  add_executable(zjmail_service_sends bench/service_sends.cpp tests/shared_folder/service_fixture.cpp)
  target_link_libraries(zjmail_service_sends PRIVATE zjtesting GTest::gtest_main)
  target_compile_definitions(zjmail_service_sends PRIVATE ${ZJ_SCRATCH_DEFINITIONS})
  add_dependencies(zjmail_service_sends zjmail_scratch_shared zjmail_scratch_service)
endif()

include(cmake/browser_tests.cmake)

# Tests that drive the real window under a virtual X server.
file(GLOB ZJ_SCRIPT_TESTS CONFIGURE_DEPENDS tests/*.sh)
foreach(script ${ZJ_SCRIPT_TESTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME script.${name} COMMAND bash ${script} $<TARGET_FILE:zjmail> ${CMAKE_SOURCE_DIR})
endforeach()
# It builds an optimised tree of its own: `make test` runs it, `make check` leaves it out.
set_tests_properties(script.make_install PROPERTIES LABELS slow)

if(benchmark_FOUND)
  file(GLOB ZJ_BENCH_SOURCES CONFIGURE_DEPENDS bench/*_bench.cpp)
  add_executable(zjmail_bench ${ZJ_BENCH_SOURCES} bench/bench_data.cpp)
  target_link_libraries(zjmail_bench PRIVATE zjcore zjterminal benchmark::benchmark)
endif()
# The bytes of the web page's frames, two ways of sending a change side by side.
add_executable(frame_sizes bench/frame_sizes.cpp)
target_link_libraries(frame_sizes PRIVATE zjtesting)

# Writes the data files that bench/compare.sh times whole runs on.
add_executable(zjmail_benchdata bench/make_bench_data.cpp bench/bench_data.cpp)
target_link_libraries(zjmail_benchdata PRIVATE zjcore)
# Sends beside one another and beside a rewrite, for bench/lock_rows.sh.
add_executable(zjmail_lock_bench bench/lock_sends.cpp)
target_link_libraries(zjmail_lock_bench PRIVATE zjcore)
# The limit a listing is measured against: a plain C loop over the same records.
enable_language(C)
add_executable(limit_listing bench/limit_listing.c)

if(ZJ_FUZZ)
  add_subdirectory(fuzz)
endif()
