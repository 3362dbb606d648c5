# Warnings, as errors unless a packager turns that off (a newer compiler may warn of what this one
# does not), and the floating-point rules that keep the warp reproducible bit for bit: no
# contraction into fused multiply-add, no fast-math, SSE2 arithmetic on a fixed baseline.
option(QOR_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" ON)
if(MSVC)
    set(QOR_WARNING_FLAGS /W4 /permissive-)
    set(QOR_WARNINGS_AS_ERRORS_FLAG /WX)
    set(QOR_FLOAT_FLAGS /fp:precise)
else()
    set(QOR_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
    set(QOR_WARNINGS_AS_ERRORS_FLAG -Werror)
    set(QOR_FLOAT_FLAGS -ffp-contract=off -fno-fast-math)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
        list(APPEND QOR_FLOAT_FLAGS -march=x86-64 -mtune=generic -msse2 -mfpmath=sse)
    endif()
endif()
if(QOR_WARNINGS_AS_ERRORS)
    list(APPEND QOR_WARNING_FLAGS ${QOR_WARNINGS_AS_ERRORS_FLAG})
endif()

# Applies the project's warning and floating-point flags to a target.
function(qor_apply_compiler_settings target)
    target_compile_options(${target} PRIVATE ${QOR_WARNING_FLAGS} ${QOR_FLOAT_FLAGS})
endfunction()

# AddressSanitizer and UndefinedBehaviorSanitizer over every target (clang or GCC): any report stops
# the program. The sanitizer runtime is a shared library, so that the plug-in keeps its own link
# (C++ runtime linked in, no undefined symbol) and shares one runtime with the program loading it;
# GCC links it that way by default.
option(QOR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (clang or GCC)" OFF)
if(QOR_SANITIZE)
    if(MSVC OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang|GNU")
        message(FATAL_ERROR "QOR_SANITIZE needs clang or GCC")
    endif()
    set(QOR_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_compile_options(${QOR_SANITIZER_FLAGS})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
            OUTPUT_VARIABLE qor_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(qor_asan_runtime_dir "${qor_asan_runtime}" DIRECTORY)
        add_link_options(${QOR_SANITIZER_FLAGS} -shared-libasan
            "LINKER:-rpath,${qor_asan_runtime_dir}")
    else()
        add_link_options(${QOR_SANITIZER_FLAGS})
    endif()
endif()

# The engine's vector operations in standard C++ on x86-64 too (elsewhere they always are), so that
# the portable implementation's identity with the reference warp is tested on this machine.
option(QOR_PORTABLE_LANES "Build the engine's vector operations in standard C++, not SSE2" OFF)
if(QOR_PORTABLE_LANES)
    add_compile_definitions(QOR_PORTABLE_LANES)
endif()
