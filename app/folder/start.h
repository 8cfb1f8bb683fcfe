#pragma once
// Where the mail folder comes from for this run, settled first thing in main. Without
// --shared the program works in-process in its data folder. With --shared it connects to the
// folder service's socket, says which version of the wire it speaks, and from then on reaches
// the folder only through the service: the process itself opens no file of any folder.

#include <memory>
#include <string>

namespace folder {
class ClientFolder;
}

namespace app {

class SharedConnection;

struct FolderStart {
  std::shared_ptr<SharedConnection> shared;  // kept for the run
  std::string error;                         // a one-line reason: the run ends with status 2
};

FolderStart start_folder(bool shared, const char* service_socket);

// The service's client of a shared run that started.
folder::ClientFolder& client_of(const FolderStart& started);

}  // namespace app
