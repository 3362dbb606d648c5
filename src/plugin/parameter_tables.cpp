/*
 * Finds and resets named parameter slots. Lookup compares a view directly and never inserts; the
 * pointer it returns stays valid until that entry is erased, even when others are added.
 */
#include "plugin/parameter_tables.h"

namespace qor {

ParameterSlot* FindSlot(ParameterTable& table, WideStringView name) {
    const auto found = table.find(name);
    return found == table.end() ? nullptr : &found->second;
}

const ParameterSlot* FindSlot(const ParameterTable& table, WideStringView name) {
    const auto found = table.find(name);
    return found == table.end() ? nullptr : &found->second;
}

void ResetSlots(ParameterTable& table, std::initializer_list<const WideChar*> names) {
    for (const WideChar* name : names) {
        table[WideString(name)] = ParameterSlot{};
    }
}

} // namespace qor
