#pragma once

// A host locale whose decimal point is a comma, set for the whole process as a host may set it.
#include <gtest/gtest.h>

namespace qor::test {

// Sets the first comma locale the system has (Windows' German or French, else de_DE.UTF-8 or
// fr_FR.UTF-8, which scripts/packages/locales.sh generates) and the classic locale again at the
// end.
class CommaLocale {
  public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // Whether the process's decimal point is a comma now.
    static bool IsActive();
};

// Under CI (CI=true) the set-up has generated the locale, so its absence is a failure of the
// machine; elsewhere a test without it cannot run and is skipped.
bool RunsUnderCi();

} // namespace qor::test

// In a test body, after a CommaLocale: fails or skips the test when no comma locale is active.
#define QOR_REQUIRE_COMMA_LOCALE()                                                                 \
    if (!::qor::test::CommaLocale::IsActive()) {                                                   \
        if (::qor::test::RunsUnderCi()) {                                                          \
            FAIL() << "no locale with a decimal comma; the set-up generates de_DE.UTF-8 "          \
                      "(scripts/setup.sh locales)";                                                \
        }                                                                                          \
        GTEST_SKIP() << "no locale with a decimal comma on this system";                           \
    }
