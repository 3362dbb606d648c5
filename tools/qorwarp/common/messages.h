#pragma once

#include <string>

namespace qorwarp {

enum class Verbosity {
    Quiet,   // errors only
    Normal,  // warnings and what was done
    Verbose, // also the details of each step
};

// The tool's messages to the user, all on standard error so that standard output carries only
// data: "qorwarp: warning: ..." and plain information lines, filtered by the verbosity.
class Messages {
  public:
    explicit Messages(Verbosity verbosity) : verbosity_(verbosity) {}

    void Warning(const std::string& text) const;
    void Info(const std::string& text) const;
    void Detail(const std::string& text) const;

  private:
    Verbosity verbosity_;
};

} // namespace qorwarp
