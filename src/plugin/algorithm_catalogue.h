#pragma once

#include "plugin/wide_text.h"

#include <vector>

namespace qor {

// One entry of the algorithm catalogue; its index is the one Run takes.
struct AlgorithmDescriptor {
    WideString name;
};

using AlgorithmCatalogue = std::vector<AlgorithmDescriptor>;

// Makes the catalogue hold exactly "Nearest" (0) and "Bilinear" (1). A name already held keeps its
// text where it is, so that pointers handed out earlier stay valid.
void FillAlgorithmCatalogue(AlgorithmCatalogue& catalogue);

} // namespace qor
