#pragma once

#include "plugin/wide_text.h"

#include <cstdint>
#include <functional>
#include <map>

namespace qor {

// Bits of a slot's flags word.
inline constexpr std::uint32_t kNewValueBit = 1u; // set by every successful setter call
inline constexpr std::uint32_t kCountChangedBit =
    2u; // the last numeric setter call changed the count

// One named parameter: the host's count and pointer as the last successful setter call gave them.
// The host owns the memory behind the pointer; it is never copied or freed here.
struct ParameterSlot {
    std::uint32_t count = 0;
    const void* data = nullptr;
    std::uint32_t flags = 0;
};

// Names are matched exactly, code unit by code unit.
using ParameterTable = std::map<WideString, ParameterSlot, std::less<>>;

inline constexpr const WideChar* kInputImageHorizontalResolution =
    QOR_TEXT("InputImageHorizontalResolution");
inline constexpr const WideChar* kInputImageVerticalResolution =
    QOR_TEXT("InputImageVerticalResolution");
inline constexpr const WideChar* kPGUHorizontalResolution = QOR_TEXT("PGUHorizontalResolution");
inline constexpr const WideChar* kPGUVerticalResolution = QOR_TEXT("PGUVerticalResolution");
inline constexpr const WideChar* kOutputImage = QOR_TEXT("OutputImage");
inline constexpr const WideChar* kInputImage = QOR_TEXT("InputImage");
inline constexpr const WideChar* kDriverHeight = QOR_TEXT("DriverHeight");
inline constexpr const WideChar* kRotationMirror = QOR_TEXT("RotationMirror");
inline constexpr const WideChar* kWarpingDataPath = QOR_TEXT("WarpingDataPath");

// The slot of a name, or null when the table does not hold it.
ParameterSlot* FindSlot(ParameterTable& table, WideStringView name);
const ParameterSlot* FindSlot(const ParameterTable& table, WideStringView name);

// Makes each name's slot the default slot, creating the entries that are absent.
void ResetSlots(ParameterTable& table, std::initializer_list<const WideChar*> names);

} // namespace qor
