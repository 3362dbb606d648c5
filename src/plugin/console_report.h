#pragma once

namespace qor {

// The plug-in's one console routine: printf-formatted text on standard output, nothing added, not
// flushed. A failing stream loses the line and changes nothing else.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((format(printf, 1, 2)))
#endif
void ConsoleReport(const char* format, ...);

} // namespace qor
