#pragma once
// The page and the files it loads, built into the server from web/page/ when it is built: no
// request path ever reaches the file system.

#include <string_view>

namespace web {

struct PageFile {
  std::string_view path;  // as requested: "/", "/zjmail.js", ...
  std::string_view content_type;
  std::string_view body;
};

// The file served at `path`, or null.
const PageFile* page_file(std::string_view path);

}  // namespace web
