/*
 * Turns the stored host pointers and the selected grid into one set of inputs and hands it to the
 * frame sequence. Slots are resolved first, then the section index is checked, then the assembled
 * inputs, and the first failure ends the call with its status. The status of the warp itself is
 * returned unchanged.
 */
#include "plugin/run_warp.h"

#include "QORPlugin.h"

namespace qor {
namespace {

// An unknown name and a slot without data both give null, so the caller needs one test for either.
const void* SlotData(const ParameterTable& table, const WideChar* name) {
    const ParameterSlot* slot = FindSlot(table, name);
    return slot != nullptr ? slot->data : nullptr;
}

} // namespace

std::uint32_t RunWarp(PluginState& state, std::int32_t algorithm) {
    const auto* pguWidth = static_cast<const std::uint32_t*>(
        SlotData(state.UnsignedIntParameters, kPGUHorizontalResolution));
    const auto* pguHeight = static_cast<const std::uint32_t*>(
        SlotData(state.UnsignedIntParameters, kPGUVerticalResolution));
    const auto* inputWidth = static_cast<const std::uint32_t*>(
        SlotData(state.UnsignedIntParameters, kInputImageHorizontalResolution));
    const auto* inputHeight = static_cast<const std::uint32_t*>(
        SlotData(state.UnsignedIntParameters, kInputImageVerticalResolution));
    const auto* input =
        static_cast<const std::uint8_t*>(SlotData(state.UnsignedCharParameters, kInputImage));
    // The host hands the output buffer over for writing; the slot keeps every pointer as const.
    auto* output = static_cast<std::uint8_t*>(
        const_cast<void*>(SlotData(state.UnsignedCharParameters, kOutputImage)));
    // The sizes are read through these pointers further down, so this test must come before the
    // inputs are made.
    if (pguWidth == nullptr || pguHeight == nullptr || inputWidth == nullptr ||
        inputHeight == nullptr || input == nullptr || output == nullptr) {
        return QOR_STATUS_MISSING_INPUT_PARAMETERS;
    }
    const WarpingData& warping = state.Warping;
    // With three grids, sections 0 to 2 pass and 3 is refused; with none loaded even 0 is refused.
    if (state.SelectedSection >= warping.Grids.size()) {
        return QOR_STATUS_SECTION_INDEX_OUT_OF_BOUNDS;
    }
    const WarpInputs inputs = MakeWarpInputs({*pguWidth, *pguHeight}, {*inputWidth, *inputHeight},
                                             input, {warping.GridColumns, warping.GridRows},
                                             warping.Grids[state.SelectedSection].data());
    if (const std::uint32_t status = CheckWarpInputs(inputs); status != 0) {
        return status;
    }
    // The key holds sizes, section and algorithm but no pixels, so the next image at the same
    // settings gives an equal key.
    FrameKey key;
    key.section = state.SelectedSection;
    key.gridColumns = inputs.gridColumns;
    key.gridRows = inputs.gridRows;
    key.pguWidth = inputs.pguWidth;
    key.pguHeight = inputs.pguHeight;
    key.inputWidth = inputs.inputWidth;
    key.inputHeight = inputs.inputHeight;
    key.algorithm = algorithm;
    return state.Frames.Warp(key, inputs, output);
}

} // namespace qor
