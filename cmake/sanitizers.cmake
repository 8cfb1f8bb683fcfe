# Sanitized builds, each in a build tree of its own.
#   ZJ_SANITIZE: everything under AddressSanitizer and UndefinedBehaviorSanitizer (g++ or clang),
#                so that the unit and end-to-end tests stop at the first fault.
#   ZJ_FUZZ:     the same, plus the coverage that libFuzzer steers by and the targets in fuzz/
#                (clang only). One tree can hold both, so the tests and the fuzzers share a build.

option(ZJ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZJ_FUZZ "Build the fuzz targets of fuzz/ (clang, implies the sanitizers)" OFF)

if(ZJ_SANITIZE OR ZJ_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ZJ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZJ_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
