// The thirteen exported functions. Each resolves its arguments against the plug-in state and hands
// plain values to the layers below.
#define QORPLUGIN_BUILD
#include "QORPlugin.h"

#include "plugin/console_report.h"
#include "plugin/export_guard.h"
#include "plugin/plugin_state.h"
#include "plugin/run_warp.h"
#include "plugin/section_selection.h"
#include "plugin/warping_file_load.h"
#include "warp/float_environment.h"

#ifndef QOR_EXPORTS_SOURCE_PATH
// Printed by Run's error line; a build that defines the macro beforehand keeps its own text.
#define QOR_EXPORTS_SOURCE_PATH "src/plugin/QORPlugin.cpp"
#endif

using namespace qor;

namespace {

// The line number that Run's console line has always named.
constexpr int kRunReportLine = 817;

// These texts are literals with static storage, so the getters can hand out their addresses
// without a copy and the host has nothing to free.
constexpr const QORChar* kPluginType = QOR_TEXT("QOR");
constexpr const QORChar* kPluginGuid = QOR_TEXT("{ca92bc78-a617-420b-8367-e01c8f82cf9f}");
constexpr const QORChar* kPluginDescription = QOR_TEXT("QOR Warping Plugin");

// Writes the address of a text, not a copy, so the text must outlive the host's use of it. A null
// out pointer is refused before anything is written.
std::int32_t AnswerText(const QORChar** out, const QORChar* text) {
    if (out == nullptr) {
        return QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA;
    }
    *out = text;
    return QOR_STATUS_OK;
}

// Steps shared by the four setters: the initialised flag, the data, then the name in the setter's
// own table. The slot of the name, or null with the status to return.
ParameterSlot* SetterSlot(ParameterTable PluginState::*table, const QORChar* name,
                          std::uint32_t count, const void* data, std::int32_t& status) {
    PluginState* state = ExistingState();
    // Tested first: before Init, or after Release, a call with a zero count or an unknown name
    // still answers "not initialized".
    if (state == nullptr || !state->Initialized) {
        status = QOR_STATUS_NOT_INITIALIZED;
        return nullptr;
    }
    if (count == 0 || data == nullptr) {
        status = QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA;
        return nullptr;
    }
    // A null name is caught before it becomes a view and ends in the same status as a name the
    // table lacks.
    ParameterSlot* slot = name != nullptr ? FindSlot(state->*table, WideStringView(name)) : nullptr;
    if (slot == nullptr) {
        ConsoleReport("ERROR unknown parameter as input\n");
        status = QOR_STATUS_UNKNOWN_PARAMETER;
    }
    return slot;
}

// Stores the host's pointer as it is, so the memory must stay valid for as long as the slot may be
// read. A refused call leaves the slot as it was.
std::int32_t SetNumeric(ParameterTable PluginState::*table, const QORChar* name,
                        std::uint32_t count, const void* data) {
    std::int32_t status = QOR_STATUS_OK;
    ParameterSlot* slot = SetterSlot(table, name, count, data, status);
    if (slot == nullptr) {
        return status;
    }
    // The flags are rebuilt on each call, not added to. On a default slot a count of 3 gives 1 | 2
    // = 3; a second call with 3 gives 1, which drops the count-changed bit.
    std::uint32_t flags = kNewValueBit;
    if (count != slot->count) {
        slot->count = count;
        flags |= kCountChangedBit;
    }
    slot->data = data;
    slot->flags = flags;
    return QOR_STATUS_OK;
}

} // namespace

extern "C" {

QOR_API int32_t Init(void) {
    return GuardedExport(QOR_STATUS_UNKNOWN_ERROR, [] {
        if (!CreatePluginState()) {
            return QOR_STATUS_UNKNOWN_ERROR;
        }
        PluginState& state = *ExistingState();
        if (!state.Initialized) {
            BuildPluginState(state);
            // Set only after the build returns: if the build throws, the flag stays false and the
            // next Init builds again. An Init that finds it true skips the build.
            state.Initialized = true;
        }
        return QOR_STATUS_OK;
    });
}

// Empties the record but leaves it in place until unload. Lowering the flag makes the setters
// refuse again and the next Init rebuild. With no record the call still succeeds.
QOR_API int32_t Release(void) {
    if (PluginState* state = ExistingState()) {
        ClearPluginState(*state);
        state->Initialized = false;
    }
    return QOR_STATUS_OK;
}

QOR_API int32_t GetPluginType(const QORChar** type) {
    return AnswerText(type, kPluginType);
}

QOR_API int32_t GetPluginGUID(const QORChar** guid) {
    return AnswerText(guid, kPluginGuid);
}

QOR_API int32_t GetPluginDescription(const QORChar** description) {
    return AnswerText(description, kPluginDescription);
}

// The Initialized flag is not consulted, so a catalogue built when the library was loaded can be
// counted before Init.
QOR_API int32_t GetAlgoNumber(int32_t* count) {
    const PluginState* state = ExistingState();
    if (state == nullptr || state->Algorithms.empty()) {
        return QOR_STATUS_NO_ALGORITHM_DEFINED;
    }
    if (count == nullptr) {
        return QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA;
    }
    *count = static_cast<int32_t>(state->Algorithms.size());
    return QOR_STATUS_OK;
}

QOR_API int32_t GetAlgoDescription(uint32_t index, const QORChar** name) {
    const PluginState* state = ExistingState();
    if (state == nullptr || index >= state->Algorithms.size()) {
        return QOR_STATUS_ALGO_INDEX_OUT_OF_BOUNDS;
    }
    // The pointer leads into the catalogue's own string and lasts only while that entry keeps its
    // text.
    return AnswerText(name, state->Algorithms[index].name.c_str());
}

QOR_API int32_t GetErrorDescription(int32_t code, const QORChar** description) {
    // Zero means success and has no text: *description is left as it was, so the caller must not
    // read it.
    if (code == 0) {
        return QOR_STATUS_OK;
    }
    const PluginState* state = ExistingState();
    // Without a record only the OpenCL names are at hand, so code 11 then gives
    // "CL_UNKNOWN_ERROR".
    return AnswerText(description, state != nullptr ? DescribeStatus(state->Errors, code)
                                                    : OpenCLStatusName(code));
}

QOR_API int32_t SetDataDouble(const QORChar* name, uint32_t count, const double* data) {
    return SetNumeric(&PluginState::DoubleParameters, name, count, data);
}

QOR_API int32_t SetDataUnsignedInt(const QORChar* name, uint32_t count, const uint32_t* data) {
    return SetNumeric(&PluginState::UnsignedIntParameters, name, count, data);
}

QOR_API int32_t SetDataUnsignedChar(const QORChar* name, uint32_t count, uint8_t* data) {
    return SetNumeric(&PluginState::UnsignedCharParameters, name, count, data);
}

QOR_API int32_t SetDataString(const QORChar* name, uint32_t count, const QORChar* const* data) {
    return GuardedExport(QOR_STATUS_CPU_ALLOCATION_ERROR, [&] {
        const bool warpingPath = name != nullptr && WideStringView(name) == kWarpingDataPath;
        // A new warping file, or an attempt at one, ends the frame sequence whatever its outcome.
        PluginState* existing = ExistingState();
        if (existing != nullptr && warpingPath) {
            existing->Frames.Forget();
        }
        std::int32_t status = QOR_STATUS_OK;
        ParameterSlot* slot = SetterSlot(&PluginState::StringParameters, name, count, data, status);
        if (slot == nullptr) {
            return status;
        }
        // Unlike the numeric setters, this adds to the flags and does not mark a changed count.
        slot->flags |= kNewValueBit;
        slot->count = count;
        slot->data = data;
        // A slot is found only in a record that exists.
        return warpingPath ? static_cast<std::int32_t>(LoadWarpingFile(*existing)) : QOR_STATUS_OK;
    });
}

QOR_API int32_t Run(int32_t algorithm) {
    return GuardedExport(QOR_STATUS_WARP_ALLOCATION_ERROR, [&] {
        // Must be a named local: it then lasts until the body returns and spans both the selection
        // and the warp, where a temporary would end on this line.
        const ScopedStandardFloatingPoint standardFloatingPoint;
        // Without a record no double was ever set.
        PluginState* state = ExistingState();
        const std::uint32_t selection =
            state != nullptr ? SelectSection(*state) : QOR_STATUS_MISSING_INPUT_PARAMETERS;
        // A null state was given a non-zero status above, so it leaves here before *state is used.
        // A failed selection also hides a bad algorithm number, which is checked later.
        if (selection != 0) {
            ConsoleReport("ERROR %d at %s line %d \n", static_cast<int>(selection),
                          QOR_EXPORTS_SOURCE_PATH, kRunReportLine);
            return static_cast<std::int32_t>(selection);
        }
        if (algorithm != QOR_ALGORITHM_NEAREST && algorithm != QOR_ALGORITHM_BILINEAR) {
            return QOR_STATUS_ALGO_INDEX_OUT_OF_BOUNDS;
        }
        return static_cast<std::int32_t>(RunWarp(*state, algorithm));
    });
}

} // extern "C"
