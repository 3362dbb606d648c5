# Release archives of what `cmake --install` puts in place (cpack, or scripts/package.sh for all
# three): a .tar.gz and a .deb from a Linux build, a .zip from the Windows cross build.
set(CPACK_PACKAGE_NAME QORPlugin)
set(CPACK_PACKAGE_VENDOR "QORPlugin developers")
set(CPACK_PACKAGE_CONTACT "QORPlugin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Image-warping plug-in that pre-distorts images for head-up displays")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME windows-x86_64)
else()
    set(CPACK_GENERATOR TGZ DEB)
    set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
    set(CPACK_DEBIAN_PACKAGE_NAME qorplugin)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION libs)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # qorwarp's C++ runtime, the C library
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS python3-numpy)
    string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n"
        " The plug-in library with its C headers, the command-line host qorwarp, a CMake\n"
        " package, a pkg-config file, the Python module qorplugin and the documentation.")
endif()
include(CPack)
