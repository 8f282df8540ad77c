# Installation and the Debian package.
#
# Installed, Badgora lives in one folder (CMAKE_INSTALL_PREFIX, /opt/badgora by default):
#   bin/          badgora, badgoractl, ship-sim, salto-db-seed, the encoder stand-in Badgora_CLI.exe
#                 and the launcher badgora-start
#   Handbuch.pdf, Dokumentation.pdf, default.jpg, reports_benutzer/
# That folder stays read-only; the launcher gives every user a writable program folder of their own
# (BADGORA_HOME) and brings the shipped files into it. Outside it: the desktop entry, the icon and
# /usr/bin/badgoractl, a link to the launcher that runs the command-line tool.

# On Windows the folder of badgora.exe is the program folder, so the shipped files go next to it.
if(WIN32)
  set(BADGORA_INSTALL_SHARED bin)
else()
  set(BADGORA_INSTALL_SHARED .)
endif()

# The manuals are built into the program folder of the build by the "manual" target.
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Handbuch.pdf DESTINATION ${BADGORA_INSTALL_SHARED})
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Dokumentation.pdf DESTINATION ${BADGORA_INSTALL_SHARED} OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/resources/default.jpg DESTINATION ${BADGORA_INSTALL_SHARED})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/reports_benutzer DESTINATION ${BADGORA_INSTALL_SHARED})

set(BADGORA_LINUX_PACKAGE OFF)
if(UNIX AND NOT APPLE)
  set(BADGORA_LINUX_PACKAGE ON)
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/badgora-start DESTINATION bin)

  set(BADGORA_DESKTOP_EXEC ${CMAKE_INSTALL_PREFIX}/bin/badgora-start)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/badgora.desktop.in
                 ${CMAKE_BINARY_DIR}/packaging/badgora.desktop @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/badgora.desktop DESTINATION /usr/share/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/badgora.svg DESTINATION /usr/share/icons/hicolor/scalable/apps)

  # A relative link, so that it also holds in a staging folder (DESTDIR).
  file(RELATIVE_PATH BADGORA_CTL_LINK_TARGET /usr/bin ${CMAKE_INSTALL_PREFIX}/bin/badgora-start)
  file(CREATE_LINK ${BADGORA_CTL_LINK_TARGET} ${CMAKE_BINARY_DIR}/packaging/badgoractl SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/badgoractl DESTINATION /usr/bin)

  # The installed tree and the launcher: staged into a temporary folder, then badgoractl is run
  # through /usr/bin/badgoractl as a user would.
  if(BADGORA_BUILD_TESTS)
    add_test(NAME install_tree
      COMMAND ${PROJECT_SOURCE_DIR}/packaging/check-install.sh ${CMAKE_BINARY_DIR} ${CMAKE_INSTALL_PREFIX})
    # It runs the encoder tool, which other tests stop machine-wide by name.
    set_tests_properties(install_tree PROPERTIES TIMEOUT 60 ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                         RESOURCE_LOCK encoder_tool)
  endif()
endif()

if(BADGORA_LINUX_PACKAGE)
  set(CPACK_GENERATOR DEB)
else()
  set(CPACK_GENERATOR ZIP)
endif()
set(CPACK_PACKAGE_NAME badgora)
set(CPACK_PACKAGE_VENDOR "Badgora Dev")
set(CPACK_PACKAGE_CONTACT "Badgora Dev")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ausweisausgabe für SALTO-Schließanlagen")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Badgora ist das Programm der Ausgabestelle einer Anlage mit SALTO-Schließsystem:\n"
  "es lädt die Personen über SHIP, nimmt Unterschriften auf, lässt Karten über das\n"
  "Kodierprogramm des Kartendruckers kodieren und druckt die Ausweise. Das Paket\n"
  "enthält das Programm, das Befehlszeilenwerkzeug badgoractl, Nachbildungen des\n"
  "SALTO-Servers und der SALTO-Datenbank sowie eine Nachbildung des\n"
  "Kodierprogramms für Schulungsplätze.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Badgora Dev")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; the database drivers are plugins Qt
# loads by name, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# DejaVu Sans stands in for the windows' Tahoma; their starting sizes are measured with it. Liberation,
# Carlito and Caladea print the Windows fonts that card templates name with the same widths; WenQuanYi
# has the Chinese, Japanese and Korean letters.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, libqt6sql6-odbc, fonts-dejavu-core, fonts-liberation2, fonts-crosextra-carlito, fonts-crosextra-caladea, fonts-wqy-microhei")
# German Qt dialogs, the FreeTDS driver for SQL Server, xdg-open for the manuals.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, tdsodbc, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
