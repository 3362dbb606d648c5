/*
 * Sizes the catalogue to two entries and assigns only names that differ, so a refill leaves
 * matching strings untouched.
 */
#include "plugin/algorithm_catalogue.h"

namespace qor {

void FillAlgorithmCatalogue(AlgorithmCatalogue& catalogue) {
    catalogue.resize(2);
    const WideChar* const names[] = {QOR_TEXT("Nearest"), QOR_TEXT("Bilinear")};
    for (std::size_t i = 0; i < 2; ++i) {
        if (catalogue[i].name != names[i]) {
            catalogue[i].name = names[i];
        }
    }
}

} // namespace qor
