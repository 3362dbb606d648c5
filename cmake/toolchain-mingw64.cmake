# Cross-builds the plug-in for 64-bit Windows with Debian's MinGW-w64 compilers (POSIX thread
# model) and runs the built programs under Wine:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QOR_MINGW_TARGET x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${QOR_MINGW_TARGET}-gcc-posix ${QOR_MINGW_TARGET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QOR_MINGW_TARGET}-g++-posix ${QOR_MINGW_TARGET}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QOR_MINGW_TARGET}-windres)
find_program(QOR_MINGW_OBJDUMP NAMES ${QOR_MINGW_TARGET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${QOR_MINGW_TARGET})

# The build machine's header-only libraries (CLI11, nlohmann_json, stb) serve the cross build as
# well. They are offered through a prefix of the build's own that holds only their headers and
# package files, so that no other header of the build machine reaches the Windows compiler.
set(QOR_HEADER_ONLY_PREFIX ${CMAKE_BINARY_DIR}/header-only-packages)
foreach(folder CLI nlohmann stb)
    if(EXISTS /usr/include/${folder} AND NOT EXISTS ${QOR_HEADER_ONLY_PREFIX}/include/${folder})
        file(MAKE_DIRECTORY ${QOR_HEADER_ONLY_PREFIX}/include)
        file(CREATE_LINK /usr/include/${folder} ${QOR_HEADER_ONLY_PREFIX}/include/${folder}
             SYMBOLIC)
    endif()
endforeach()
foreach(package CLI11 nlohmann_json)
    if(EXISTS /usr/share/cmake/${package}
       AND NOT EXISTS ${QOR_HEADER_ONLY_PREFIX}/share/cmake/${package})
        file(COPY /usr/share/cmake/${package} DESTINATION ${QOR_HEADER_ONLY_PREFIX}/share/cmake)
    endif()
endforeach()
list(APPEND CMAKE_FIND_ROOT_PATH ${QOR_HEADER_ONLY_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs are self-contained: libgcc, libstdc++ and winpthread are linked in, so that they start
# under Wine (and on Windows) with no MinGW runtime DLL on the search path. System DLLs stay
# dynamic, as their import libraries are the only form they come in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The built programs run under Wine, with a Wine prefix of the build's own (created on first
# start) and without Wine's diagnostics.
find_program(QOR_WINE NAMES wine wine64 PATHS /usr/lib/wine)
if(QOR_WINE)
    if(NOT QOR_WINE_PREFIX)
        set(QOR_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    endif()
    set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${QOR_WINE_PREFIX} WINEDEBUG=-all ${QOR_WINE})
endif()
