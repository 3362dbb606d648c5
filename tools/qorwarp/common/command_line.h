#pragma once

#include <string>
#include <vector>

namespace qorwarp {

// The program's arguments as UTF-8, the program name first. On Windows they come from the UTF-16
// command line, so that paths in any script reach the program intact (UsageError for an argument
// with an unpaired surrogate, which no UTF-8 text holds); elsewhere they are argv.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

} // namespace qorwarp
