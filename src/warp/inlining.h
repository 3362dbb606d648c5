#pragma once

// Where the compiler's own weighing of inlining costs a hot loop: `QOR_IN_LINE` puts a function
// into its callers whatever its size, `QOR_IN_LINE_LAMBDA` a lambda (GCC only; Clang inlines them
// as it is), `QOR_OUT_OF_LINE` keeps a rare path out of them, so that the loop keeps its values in
// registers. Elsewhere the compiler chooses.
#if defined(__GNUC__) || defined(__clang__)
#define QOR_IN_LINE __attribute__((always_inline)) inline
#define QOR_OUT_OF_LINE __attribute__((noinline))
#else
#define QOR_IN_LINE inline
#define QOR_OUT_OF_LINE
#endif

#if defined(__GNUC__) && !defined(__clang__)
#define QOR_IN_LINE_LAMBDA __attribute__((always_inline))
#else
#define QOR_IN_LINE_LAMBDA
#endif
