# What `cmake --install` lays out under the prefix, and the Debian package
# `cpack -G DEB` makes of it:
#   bin/emberwatch, bin/emberwatch-services
#   share/emberwatch/{data,web}            the services' schedule, altars and pages
#   share/applications/emberwatch.desktop
#   share/icons/hicolor/{scalable,48x48,128x128,256x256}/apps/emberwatch.*
#   share/doc/emberwatch/{copyright,changelog.gz}

set(EMBERWATCH_PACKAGE_MAINTAINER "Emberwatch maintainers <maintainers@emberwatch.invalid>"
    CACHE STRING "Maintainer named in the Debian package")

install(TARGETS emberwatch emberwatch-services RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY services/data/ DESTINATION ${EMBERWATCH_INSTALL_SHAREDIR}/data)
install(DIRECTORY web/ DESTINATION ${EMBERWATCH_INSTALL_SHAREDIR}/web PATTERN README.md EXCLUDE)
install(FILES packaging/emberwatch.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon: the logo as drawn, and rendered at the sizes menus and docks ask for.
set(_icon_source "${PROJECT_SOURCE_DIR}/src/res/image/icon_logo.svg")
set(_icon_theme "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
install(FILES "${_icon_source}" DESTINATION ${_icon_theme}/scalable/apps RENAME emberwatch.svg)
find_program(EMBERWATCH_RSVG_CONVERT rsvg-convert REQUIRED)
set(_icons "")
foreach(size 48 128 256)
  set(_folder "${PROJECT_BINARY_DIR}/packaging/icons/${size}x${size}/apps")
  add_custom_command(OUTPUT "${_folder}/emberwatch.png"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_folder}"
    COMMAND ${EMBERWATCH_RSVG_CONVERT} --width ${size} --height ${size} --output "${_folder}/emberwatch.png"
            "${_icon_source}"
    DEPENDS "${_icon_source}"
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  list(APPEND _icons "${_folder}/emberwatch.png")
  install(FILES "${_folder}/emberwatch.png" DESTINATION ${_icon_theme}/${size}x${size}/apps)
endforeach()

# Debian wants a changelog compressed without a time stamp beside the copyright.
configure_file(packaging/changelog.in "${PROJECT_BINARY_DIR}/packaging/changelog" @ONLY)
add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
  COMMAND gzip -9 --no-name --force --keep "${PROJECT_BINARY_DIR}/packaging/changelog"
  DEPENDS "${PROJECT_BINARY_DIR}/packaging/changelog"
  VERBATIM)
install(FILES packaging/copyright "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/emberwatch)

add_custom_target(emberwatch_install_files ALL DEPENDS ${_icons} "${PROJECT_BINARY_DIR}/packaging/changelog.gz")

set(CPACK_PACKAGE_NAME emberwatch)
set(CPACK_PACKAGE_VENDOR "Emberwatch")
set(CPACK_PACKAGE_CONTACT "${EMBERWATCH_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "count-downs of Diablo IV's world events over the game window")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The web view runs on a browser engine; the program runs on without pages when there is none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "chromium-headless-shell | chromium")
set(CPACK_PACKAGE_DESCRIPTION
"Emberwatch lays a translucent bar over the Diablo IV window (the game run
through Proton or Wine on X11 or XWayland) with live count-downs of the
world events: Helltide, World Boss, Legion and the altars of Lilith. Its
map pages show in an embedded web view over headless Chromium.

emberwatch-services stands in for the product's web services on loopback,
with its event schedule, altar data and pages.")
include(CPack)
