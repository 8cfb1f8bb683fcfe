# Where `cmake --install` (and `make install`) puts the program and what comes with it.
#   bin/zjmail, lib/zjmail/zjmail-window.so, lib/zjmail/zjmail-folder-service,
#   lib/zjmail/zjmail-web, the man page, the desktop entry, the icons, the systemd units of the
#   folder service and of zjmail serve, and the service's settings file.
# Nothing is installed set-id: the shared folder belongs to the service's own user.

# ZJ_INSTALL_MODULEDIR (lib/zjmail) is set beside the program's target, which needs it too.
# The program finds its module from where it is itself, so an installed tree can be moved
# (DESTDIR, another prefix) and the build tree keeps the module beside the program.
file(RELATIVE_PATH ZJ_MODULEDIR_FROM_BINDIR
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${ZJ_INSTALL_MODULEDIR})
set_source_files_properties(app/companion.cpp PROPERTIES
  COMPILE_DEFINITIONS ZJMAIL_MODULEDIR_FROM_BINDIR="${ZJ_MODULEDIR_FROM_BINDIR}")

# The icon in the desktop's sizes, drawn by the program's own code with the Hershey fonts.
set(ZJ_HERSHEY_DIR /usr/share/hershey-fonts CACHE PATH "Where the Hershey font files are")
add_executable(make_icons tools/make_icons.cpp)
target_link_libraries(make_icons PRIVATE zjcore)
set(ZJ_ICON_SIZES 16 22 24 32 48 64 128 256)
set(ZJ_ICONS)
foreach(size ${ZJ_ICON_SIZES})
  list(APPEND ZJ_ICONS ${CMAKE_BINARY_DIR}/icons/${size}x${size}/zjmail.png)
endforeach()
add_custom_command(
  OUTPUT ${ZJ_ICONS}
  COMMAND make_icons ${CMAKE_BINARY_DIR}/icons ${ZJ_HERSHEY_DIR}
  DEPENDS make_icons
  COMMENT "Drawing the icons"
  VERBATIM)
add_custom_target(zjmail-icons ALL DEPENDS ${ZJ_ICONS})

install(TARGETS zjmail RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS zjmail-window LIBRARY DESTINATION ${ZJ_INSTALL_MODULEDIR})
install(FILES dist/zjmail.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES dist/zjmail.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${ZJ_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/zjmail.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The folder service beside the window module; `zjmail folder-service` and its unit start it
# from there. Debian keeps units in /lib/systemd/system (its rules say so); systemd also reads
# lib/systemd/system under /usr/local.
install(TARGETS zjmail-folder-service zjmail-web RUNTIME DESTINATION ${ZJ_INSTALL_MODULEDIR})
set(ZJ_SYSTEMD_UNITDIR lib/systemd/system CACHE STRING
  "Where the systemd units are installed, relative to the prefix or absolute")
set(ZJ_FOLDER_SERVICE_PATH ${CMAKE_INSTALL_PREFIX}/${ZJ_INSTALL_MODULEDIR}/zjmail-folder-service)
configure_file(dist/zjmail-folder.service.in zjmail-folder.service @ONLY)
# zjmail serve's unit (`zjmail serve` starts the server beside the folder service's).
set(ZJ_BINDIR_PATH ${CMAKE_INSTALL_FULL_BINDIR})
configure_file(dist/zjmail-web.service.in zjmail-web.service @ONLY)
install(FILES dist/zjmail-folder.socket ${CMAKE_BINARY_DIR}/zjmail-folder.service
  ${CMAKE_BINARY_DIR}/zjmail-web.service DESTINATION ${ZJ_SYSTEMD_UNITDIR})
# The service's settings (a conffile in the package: debhelper configures with
# CMAKE_INSTALL_SYSCONFDIR=/etc, so it lands in /etc/zjmail there and in etc/zjmail under
# another prefix).
install(FILES dist/zjmail.conf DESTINATION ${CMAKE_INSTALL_SYSCONFDIR}/zjmail)
