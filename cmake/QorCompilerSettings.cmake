# Warnings as errors, and the floating-point rules that keep the warp reproducible bit for bit:
# no contraction into fused multiply-add, no fast-math, SSE2 arithmetic on a fixed baseline.
if(MSVC)
    set(QOR_WARNING_FLAGS /W4 /WX /permissive-)
    set(QOR_FLOAT_FLAGS /fp:precise)
else()
    set(QOR_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Werror)
    set(QOR_FLOAT_FLAGS -ffp-contract=off -fno-fast-math)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
        list(APPEND QOR_FLOAT_FLAGS -march=x86-64 -mtune=generic -msse2 -mfpmath=sse)
    endif()
endif()

# Applies the project's warning and floating-point flags to a target.
function(qor_apply_compiler_settings target)
    target_compile_options(${target} PRIVATE ${QOR_WARNING_FLAGS} ${QOR_FLOAT_FLAGS})
endfunction()
