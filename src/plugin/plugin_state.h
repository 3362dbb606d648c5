#pragma once

#include "plugin/algorithm_catalogue.h"
#include "plugin/error_catalogue.h"
#include "plugin/frame_sequence.h"
#include "plugin/parameter_tables.h"
#include "warping/warping_data.h"

#include <cstdint>

namespace qor {

// The one process-wide record of the plug-in.
struct PluginState {
    bool Initialized = false;
    std::uint32_t SelectedSection = 0;
    AlgorithmCatalogue Algorithms;
    ParameterTable StringParameters;
    ErrorCatalogue Errors;
    ParameterTable DoubleParameters;
    ParameterTable UnsignedCharParameters;
    ParameterTable UnsignedIntParameters;
    WarpingData Warping;
    // What Run keeps between the frames of a sequence; kept apart from the rules of the warp.
    FrameSequence Frames;
};

// The record lives in static storage, constructed when the library is loaded and destroyed when it
// is unloaded, around the build and the clear, whatever order the system runs other static
// initialisers and finalisers in. A standard library may allocate even for empty containers, so
// the construction can fail: it is false then, the record does not exist and Init tries again.
// Creating a record that exists changes nothing.
bool CreatePluginState() noexcept;
void DestroyPluginState() noexcept;

// The record, or null while it does not exist; every export then answers as after Release.
PluginState* ExistingState() noexcept;

// Fills the error catalogue, makes all nine parameter slots default slots and the algorithm
// catalogue "Nearest" and "Bilinear". Leaves Initialized, SelectedSection and the warping data.
// Throws std::bad_alloc when memory runs out.
void BuildPluginState(PluginState& state);

// Empties the tables, the catalogues and the warping data's lists and drops the frame sequence; the
// section count, the grid size and SelectedSection keep their values.
void ClearPluginState(PluginState& state) noexcept;

} // namespace qor
