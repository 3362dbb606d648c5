# Where `cmake --install` puts each part, relative to the prefix (GNU layout; Debian's for Python).
# Included before the sub-directories, whose programs compile in where the installed plug-in lies.
include(GNUInstallDirs)

if(WIN32)
    set(QOR_INSTALL_PLUGINDIR ${CMAKE_INSTALL_BINDIR}) # a DLL is found beside the programs
    set(QOR_PLUGIN_FILE_NAME QORPlugin.dll)
else()
    set(QOR_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR})
    set(QOR_PLUGIN_FILE_NAME libQORPlugin${CMAKE_SHARED_LIBRARY_SUFFIX})
endif()
set(QOR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QORPlugin)
set(QOR_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(QOR_INSTALL_PYTHONDIR lib/python3/dist-packages/qorplugin)

# The installed plug-in as seen from the installed programs' folder, such as ../lib/libQORPlugin.so.
file(RELATIVE_PATH QOR_PLUGIN_FROM_BINDIR /${CMAKE_INSTALL_BINDIR}
    /${QOR_INSTALL_PLUGINDIR}/${QOR_PLUGIN_FILE_NAME})
