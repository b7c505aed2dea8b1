# Where an install puts the program and its data (GNU layout under the
# prefix). The services find their installed data relative to their own
# executable, so an installed tree can move to another prefix.

include(GNUInstallDirs)

set(EMBERWATCH_INSTALL_SHAREDIR "${CMAKE_INSTALL_DATADIR}/emberwatch")
file(RELATIVE_PATH EMBERWATCH_SHARE_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/emberwatch")
file(RELATIVE_PATH EMBERWATCH_APPLICATIONS_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/applications")
