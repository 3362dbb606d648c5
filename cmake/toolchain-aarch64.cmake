# Cross-builds the plug-in and its tests for 64-bit ARM Linux with Debian's cross compiler and runs
# the built programs under qemu's user-mode emulator, with the target's libraries from Debian's
# cross packages:
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QOR_AARCH64_TARGET aarch64-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${QOR_AARCH64_TARGET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QOR_AARCH64_TARGET}-g++ REQUIRED)

set(QOR_AARCH64_SYSROOT /usr/${QOR_AARCH64_TARGET})
set(CMAKE_FIND_ROOT_PATH ${QOR_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QOR_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(QOR_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QOR_QEMU_AARCH64} -L ${QOR_AARCH64_SYSROOT})
endif()
