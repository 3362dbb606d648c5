/*
 * Prints each message as one line on standard error if the verbosity admits it: warnings and
 * information unless quiet, details only when verbose.
 */
#include "common/messages.h"

#include <cstdio>

namespace qorwarp {

void Messages::Warning(const std::string& text) const {
    if (verbosity_ != Verbosity::Quiet) {
        std::fprintf(stderr, "qorwarp: warning: %s\n", text.c_str());
    }
}

void Messages::Info(const std::string& text) const {
    if (verbosity_ != Verbosity::Quiet) {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

void Messages::Detail(const std::string& text) const {
    if (verbosity_ == Verbosity::Verbose) {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

} // namespace qorwarp
