// zjmail-folder-service: the shared folder's service (service/folder_service.h).
#include <cstdio>
#include <cstring>

#include "service/folder_service.h"

// Any argument ends the run with status 2. Otherwise the paths and the user come from macros set
// at build time, and the service's result becomes the exit status.
int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr,
                 "zjmail-folder-service: takes no arguments (its paths are fixed when it is "
                 "built; its settings are in %s)\n",
                 ZJMAIL_SERVICE_CONFIG);
    return 2;
  }
  (void)argv;
  return service::run_folder_service({ZJMAIL_SHARED_DIR, ZJMAIL_ADMIN_FILE, ZJMAIL_SERVICE_CONFIG,
                                      ZJMAIL_SERVICE_SOCKET, ZJMAIL_SERVICE_USER});
}
