# The built-in bitmap fonts: a generator turns the console fonts into C++ tables at build time.

set(ZJ_CONSOLE_FONT_DIR /usr/share/consolefonts CACHE PATH
  "Where the console fonts Uni2-VGA8.psf.gz and Uni2-VGA16.psf.gz are")
set(ZJ_FONT_8X8 ${ZJ_CONSOLE_FONT_DIR}/Uni2-VGA8.psf.gz)
set(ZJ_FONT_8X16 ${ZJ_CONSOLE_FONT_DIR}/Uni2-VGA16.psf.gz)
foreach(font ${ZJ_FONT_8X8} ${ZJ_FONT_8X16})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} is missing: run scripts/install-deps")
  endif()
endforeach()

# The generator shares the program's code page 437 table.
add_executable(psf2cpp tools/psf2cpp.cpp tools/own_glyphs.cpp screen/cp437.cpp)
target_include_directories(psf2cpp PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(psf2cpp PRIVATE ZLIB::ZLIB)

set(ZJ_GLYPH_TABLES ${CMAKE_BINARY_DIR}/generated/glyph_tables.cpp)
add_custom_command(
  OUTPUT ${ZJ_GLYPH_TABLES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND psf2cpp ${ZJ_FONT_8X8} ${ZJ_FONT_8X16} ${ZJ_GLYPH_TABLES}
  DEPENDS psf2cpp ${ZJ_FONT_8X8} ${ZJ_FONT_8X16}
  COMMENT "Generating the bitmap glyph tables from the console fonts"
  VERBATIM)
list(APPEND ZJ_GENERATED_SOURCES ${ZJ_GLYPH_TABLES})
