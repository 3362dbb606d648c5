/*
 * Forwards printf-style arguments to standard output through vprintf, whose result is ignored.
 */
#include "plugin/console_report.h"

#include <cstdarg>
#include <cstdio>

namespace qor {

void ConsoleReport(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
}

} // namespace qor
