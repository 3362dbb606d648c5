# What `cmake --install` puts under the prefix: the plug-in (on Windows the DLL beside the programs
# and its import library), the public headers, qorwarp, the Python module, the documentation with
# the bundled sample and the example host, a CMake package (find_package(QORPlugin) gives
# QORPlugin::QORPlugin and QORPlugin::Headers) and the pkg-config file qorplugin.pc. Every path is
# relative to the prefix (cmake/QorInstallDirs.cmake), so an unpacked archive works wherever it
# lies.
include(CMakePackageConfigHelpers)

# The plug-in, and the headers alone for a host that loads the plug-in at run time.
target_include_directories(QORPlugin INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
add_library(QORPluginHeaders INTERFACE)
target_include_directories(QORPluginHeaders INTERFACE
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_link_libraries(QORPluginHeaders INTERFACE ${CMAKE_DL_LIBS})
set_target_properties(QORPluginHeaders PROPERTIES EXPORT_NAME Headers)
install(TARGETS QORPlugin QORPluginHeaders EXPORT QORPluginTargets
    LIBRARY DESTINATION ${QOR_INSTALL_PLUGINDIR}
    RUNTIME DESTINATION ${QOR_INSTALL_PLUGINDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.h")

if(TARGET qorwarp)
    install(TARGETS qorwarp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The CMake package.
install(EXPORT QORPluginTargets NAMESPACE QORPlugin:: DESTINATION ${QOR_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/install/QORPluginConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/QORPluginConfig.cmake INSTALL_DESTINATION ${QOR_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/QORPluginConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/QORPluginConfig.cmake
    ${PROJECT_BINARY_DIR}/package/QORPluginConfigVersion.cmake DESTINATION ${QOR_INSTALL_CMAKEDIR})

# The pkg-config file, its prefix found from where it lies.
file(RELATIVE_PATH QOR_PKGCONFIG_TO_PREFIX /${QOR_INSTALL_PKGCONFIGDIR} /)
string(REGEX REPLACE "/$" "" QOR_PKGCONFIG_TO_PREFIX "${QOR_PKGCONFIG_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/install/qorplugin.pc.in
    ${PROJECT_BINARY_DIR}/package/qorplugin.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/qorplugin.pc DESTINATION ${QOR_INSTALL_PKGCONFIGDIR})

# The Python module, told where the installed plug-in lies from its own folder.
file(RELATIVE_PATH QOR_PLUGIN_FROM_PYTHONDIR /${QOR_INSTALL_PYTHONDIR}
    /${QOR_INSTALL_PLUGINDIR}/${QOR_PLUGIN_FILE_NAME})
configure_file(${CMAKE_CURRENT_LIST_DIR}/install/installed_library.py.in
    ${PROJECT_BINARY_DIR}/package/_installed_library.py @ONLY)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/qorplugin/ DESTINATION ${QOR_INSTALL_PYTHONDIR}
    FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/package/_installed_library.py
    DESTINATION ${QOR_INSTALL_PYTHONDIR})

# The documentation, the bundled sample and the example host.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/examples/sample.warp
    ${PROJECT_SOURCE_DIR}/examples/test-card.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/host DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
