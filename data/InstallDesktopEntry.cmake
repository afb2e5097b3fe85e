# Installs the desktop entry with its Exec naming the installed program by absolute path: KWin grants its input
# emulation (the entry's X-KDE-Wayland-Interfaces) only to the executable that path names, and a bare name would
# be looked up from KWin's working directory. Run by `cmake --install` and CPack, with MORPHLANE_ENTRY,
# MORPHLANE_BINDIR and MORPHLANE_DATADIR set.
file(READ "${MORPHLANE_ENTRY}" entry)
set(program "${CMAKE_INSTALL_PREFIX}/${MORPHLANE_BINDIR}/morphlane")
if(program MATCHES " ")
    set(program "\"${program}\"")
endif()
string(REPLACE "\nExec=morphlane %F\n" "\nExec=${program} %F\n" entry "${entry}")
get_filename_component(folder "${MORPHLANE_ENTRY}" DIRECTORY)
set(staged "${folder}/installed/morphlane.desktop")
file(WRITE "${staged}" "${entry}")
file(INSTALL "${staged}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${MORPHLANE_DATADIR}/applications")
