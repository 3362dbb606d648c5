/*
 * Tries locale names until one gives the process a decimal comma, and ends with the "C" locale,
 * not with whatever was set before.
 */
#include "comma_locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace qor::test {

CommaLocale::CommaLocale() {
    const char* names[] = {"German_Germany.1252", "de_DE.UTF-8", "de_DE", "fr_FR.UTF-8",
                           "French_France.1252"};
    for (const char* name : names) {
        if (std::setlocale(LC_ALL, name) != nullptr && IsActive()) {
            return;
        }
    }
    // A name may have been accepted without bringing a comma, so that locale is undone.
    std::setlocale(LC_ALL, "C");
}

CommaLocale::~CommaLocale() {
    std::setlocale(LC_ALL, "C");
}

bool CommaLocale::IsActive() {
    return std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

bool RunsUnderCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

} // namespace qor::test
