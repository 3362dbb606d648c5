#pragma once

#include "plugin/wide_text.h"

#include <cstdio>

namespace qor {

// Opens a file by its wide path for reading bytes, without locking it against other readers or
// writers; null when it cannot be opened (or the path is no valid UTF-16).
std::FILE* OpenFileForReading(const WideChar* path);

} // namespace qor
