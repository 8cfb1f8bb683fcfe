#pragma once
// Where the mail folder comes from for this run, settled first thing in main. Without
// --shared the program gives up any group it was started with at once and works in-process.
// With --shared it forks the helper (app/folder/helper.h), gives up the group for good, waits
// for the helper to say it can serve, and from then on reaches the folder only through it.

#include <memory>
#include <string>

#include "app/folder/helper.h"

namespace app {

class SharedConnection;

struct FolderStart {
  std::shared_ptr<SharedConnection> shared;  // kept for the run; its end ends the helper
  std::string error;                         // a one-line reason: the run ends with status 2
};

FolderStart start_folder(bool shared, const SharedPaths& paths);

}  // namespace app
