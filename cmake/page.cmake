# The page of zjmail serve, built into the server: its files become byte arrays of a generated
# source, remade whenever one of them changes.
set(ZJ_PAGE_FILES
  "/|text/html|${CMAKE_SOURCE_DIR}/web/page/index.html"
  "/zjmail.js|text/javascript|${CMAKE_SOURCE_DIR}/web/page/zjmail.js"
  "/zjmail.css|text/css|${CMAKE_SOURCE_DIR}/web/page/zjmail.css")
set(ZJ_PAGE_SOURCE ${CMAKE_BINARY_DIR}/generated/page_files.cpp)
set(page_sources "")
foreach(entry ${ZJ_PAGE_FILES})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 2 source)
  list(APPEND page_sources ${source})
endforeach()
string(REPLACE ";" "," page_list "${ZJ_PAGE_FILES}")  # a list does not survive the command line
add_custom_command(
  OUTPUT ${ZJ_PAGE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${ZJ_PAGE_SOURCE}" "-DFILES=${page_list}"
    -P ${CMAKE_SOURCE_DIR}/cmake/embed_page.cmake
  DEPENDS ${page_sources} ${CMAKE_SOURCE_DIR}/cmake/embed_page.cmake
  COMMENT "Building the page into the server"
  VERBATIM)
