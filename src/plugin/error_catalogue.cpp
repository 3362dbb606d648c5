/*
 * Turns status codes into texts from two constant tables. FillErrorCatalogue copies the plug-in's
 * own rows into a map that the caller owns; DescribeStatus looks there for codes in its range and
 * otherwise falls back on OpenCLStatusName, which searches the second table. The plug-in's codes
 * are positive and the OpenCL ones negative, so the two sets do not overlap. Lookups allocate
 * nothing and return a pointer that is never null, either to a literal or into the map.
 */
#include "plugin/error_catalogue.h"

#include <algorithm>
#include <iterator>

namespace qor {
namespace {

// One row of either table. The text is a literal, so its pointer stays good while the library is
// loaded.
struct CodeText {
    std::int32_t code;
    const WideChar* text;
};

// The catalogue's rows, in the order in which the build enters them; there is no row 15.
constexpr CodeText kErrorRows[] = {
    {1, QOR_TEXT("OpenCL error")},
    {2, QOR_TEXT("No algorithm defined")},
    {3, QOR_TEXT("Algo index out of bounds")},
    {4, QOR_TEXT("Empty or inconsistent data")},
    {5, QOR_TEXT("Section index out of bounds")},
    {6, QOR_TEXT("Unknown parameter")},
    {7, QOR_TEXT("Cannot load kernel file")},
    {8, QOR_TEXT("Environment variable to plugin path not found")},
    {9, QOR_TEXT("Cannot load warping file")},
    {10, QOR_TEXT("Unknown warping file version")},
    {11, QOR_TEXT("Missing one or several input parameters")},
    {12, QOR_TEXT("Mirror rotation and driver's height values do not match warping file data")},
    {13, QOR_TEXT("Error allocating on CPU")},
    {14, QOR_TEXT("Plugin is not initialized. Please call Init() before any API calls.")},
    {16, QOR_TEXT("Unknown error")},
};

// What status 15, the warp's failed allocation, means; it has no row of its own.
constexpr const WideChar* kWarpAllocationMessage = QOR_TEXT("Error allocating on CPU");

// Sorted by code, descending (as the codes are negative), for a binary search.
constexpr CodeText kOpenCLStatusNames[] = {
    {-1, QOR_TEXT("CL_DEVICE_NOT_FOUND")},
    {-2, QOR_TEXT("CL_DEVICE_NOT_AVAILABLE")},
    {-3, QOR_TEXT("CL_COMPILER_NOT_AVAILABLE")},
    {-4, QOR_TEXT("CL_MEM_OBJECT_ALLOCATION_FAILURE")},
    {-5, QOR_TEXT("CL_OUT_OF_RESOURCES")},
    {-6, QOR_TEXT("CL_OUT_OF_HOST_MEMORY")},
    {-7, QOR_TEXT("CL_PROFILING_INFO_NOT_AVAILABLE")},
    {-8, QOR_TEXT("CL_MEM_COPY_OVERLAP")},
    {-9, QOR_TEXT("CL_IMAGE_FORMAT_MISMATCH")},
    {-10, QOR_TEXT("CL_IMAGE_FORMAT_NOT_SUPPORTED")},
    {-12, QOR_TEXT("CL_MAP_FAILURE")},
    {-13, QOR_TEXT("CL_MISALIGNED_SUB_BUFFER_OFFSET")},
    {-14, QOR_TEXT("CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST")},
    {-15, QOR_TEXT("CL_COMPILE_PROGRAM_FAILURE")},
    {-16, QOR_TEXT("CL_LINKER_NOT_AVAILABLE")},
    {-17, QOR_TEXT("CL_LINK_PROGRAM_FAILURE")},
    {-18, QOR_TEXT("CL_DEVICE_PARTITION_FAILED")},
    {-19, QOR_TEXT("CL_KERNEL_ARG_INFO_NOT_AVAILABLE")},
    {-30, QOR_TEXT("CL_INVALID_VALUE")},
    {-31, QOR_TEXT("CL_INVALID_DEVICE_TYPE")},
    {-32, QOR_TEXT("CL_INVALID_PLATFORM")},
    {-33, QOR_TEXT("CL_INVALID_DEVICE")},
    {-34, QOR_TEXT("CL_INVALID_CONTEXT")},
    {-35, QOR_TEXT("CL_INVALID_QUEUE_PROPERTIES")},
    {-36, QOR_TEXT("CL_INVALID_COMMAND_QUEUE")},
    {-37, QOR_TEXT("CL_INVALID_HOST_PTR")},
    {-38, QOR_TEXT("CL_INVALID_MEM_OBJECT")},
    {-39, QOR_TEXT("CL_INVALID_IMAGE_FORMAT_DESCRIPTOR")},
    {-40, QOR_TEXT("CL_INVALID_IMAGE_SIZE")},
    {-41, QOR_TEXT("CL_INVALID_SAMPLER")},
    {-42, QOR_TEXT("CL_INVALID_BINARY")},
    {-43, QOR_TEXT("CL_INVALID_BUILD_OPTIONS")},
    {-44, QOR_TEXT("CL_INVALID_PROGRAM")},
    {-45, QOR_TEXT("CL_INVALID_PROGRAM_EXECUTABLE")},
    {-46, QOR_TEXT("CL_INVALID_KERNEL_NAME")},
    {-47, QOR_TEXT("CL_INVALID_KERNEL_DEFINITION")},
    {-48, QOR_TEXT("CL_INVALID_KERNEL")},
    {-49, QOR_TEXT("CL_INVALID_ARG_INDEX")},
    {-50, QOR_TEXT("CL_INVALID_ARG_VALUE")},
    {-51, QOR_TEXT("CL_INVALID_ARG_SIZE")},
    {-52, QOR_TEXT("CL_INVALID_KERNEL_ARGS")},
    {-53, QOR_TEXT("CL_INVALID_WORK_DIMENSION")},
    {-54, QOR_TEXT("CL_INVALID_WORK_GROUP_SIZE")},
    {-55, QOR_TEXT("CL_INVALID_WORK_ITEM_SIZE")},
    {-56, QOR_TEXT("CL_INVALID_GLOBAL_OFFSET")},
    {-57, QOR_TEXT("CL_INVALID_EVENT_WAIT_LIST")},
    {-58, QOR_TEXT("CL_INVALID_EVENT")},
    {-59, QOR_TEXT("CL_INVALID_OPERATION")},
    {-60, QOR_TEXT("CL_INVALID_GL_OBJECT")},
    {-61, QOR_TEXT("CL_INVALID_BUFFER_SIZE")},
    {-62, QOR_TEXT("CL_INVALID_MIP_LEVEL")},
    {-63, QOR_TEXT("CL_INVALID_GLOBAL_WORK_SIZE")},
    {-64, QOR_TEXT("CL_INVALID_PROPERTY")},
    {-65, QOR_TEXT("CL_INVALID_IMAGE_DESCRIPTOR")},
    {-66, QOR_TEXT("CL_INVALID_COMPILER_OPTIONS")},
    {-67, QOR_TEXT("CL_INVALID_LINKER_OPTIONS")},
    {-68, QOR_TEXT("CL_INVALID_DEVICE_PARTITION_COUNT")},
    {-69, QOR_TEXT("CL_INVALID_PIPE_SIZE")},
    {-70, QOR_TEXT("CL_INVALID_DEVICE_QUEUE")},
    {-71, QOR_TEXT("CL_INVALID_SPEC_ID")},
    {-72, QOR_TEXT("CL_MAX_SIZE_RESTRICTION_EXCEEDED")},
    {-1000, QOR_TEXT("CL_INVALID_GL_SHAREGROUP_REFERENCE_KHR")},
    {-1001, QOR_TEXT("CL_PLATFORM_NOT_FOUND_KHR")},
    {-1002, QOR_TEXT("CL_INVALID_D3D10_DEVICE_KHR")},
    {-1003, QOR_TEXT("CL_INVALID_D3D10_RESOURCE_KHR")},
    {-1004, QOR_TEXT("CL_D3D10_RESOURCE_ALREADY_ACQUIRED_KHR")},
    {-1005, QOR_TEXT("CL_D3D10_RESOURCE_NOT_ACQUIRED_KHR")},
    {-1006, QOR_TEXT("CL_INVALID_D3D11_DEVICE_KHR")},
    {-1007, QOR_TEXT("CL_INVALID_D3D11_RESOURCE_KHR")},
    {-1008, QOR_TEXT("CL_D3D11_RESOURCE_ALREADY_ACQUIRED_KHR")},
    {-1009, QOR_TEXT("CL_D3D11_RESOURCE_NOT_ACQUIRED_KHR")},
    {-1010, QOR_TEXT("CL_INVALID_DX9_MEDIA_ADAPTER_KHR")},
    {-1011, QOR_TEXT("CL_INVALID_DX9_MEDIA_SURFACE_KHR")},
    {-1012, QOR_TEXT("CL_DX9_MEDIA_SURFACE_ALREADY_ACQUIRED_KHR")},
    {-1013, QOR_TEXT("CL_DX9_MEDIA_SURFACE_NOT_ACQUIRED_KHR")},
    {-1057, QOR_TEXT("CL_DEVICE_PARTITION_FAILED_EXT")},
    {-1058, QOR_TEXT("CL_INVALID_PARTITION_COUNT_EXT")},
    {-1059, QOR_TEXT("CL_INVALID_PARTITION_NAME_EXT")},
    {-1092, QOR_TEXT("CL_EGL_RESOURCE_NOT_ACQUIRED_KHR")},
    {-1093, QOR_TEXT("CL_INVALID_EGL_OBJECT_KHR")},
    {-1094, QOR_TEXT("CL_INVALID_ACCELERATOR_INTEL")},
    {-1095, QOR_TEXT("CL_INVALID_ACCELERATOR_TYPE_INTEL")},
    {-1096, QOR_TEXT("CL_INVALID_ACCELERATOR_DESCRIPTOR_INTEL")},
    {-1097, QOR_TEXT("CL_ACCELERATOR_TYPE_NOT_SUPPORTED_INTEL")},
    {-1098, QOR_TEXT("CL_INVALID_VA_API_MEDIA_ADAPTER_INTEL")},
    {-1099, QOR_TEXT("CL_INVALID_VA_API_MEDIA_SURFACE_INTEL")},
    {-1100, QOR_TEXT("CL_VA_API_MEDIA_SURFACE_ALREADY_ACQUIRED_INTEL")},
    {-1101, QOR_TEXT("CL_VA_API_MEDIA_SURFACE_NOT_ACQUIRED_INTEL")},
};

} // namespace

// Works on a map that is empty, partly filled or complete. If memory runs out midway, the
// exception goes to the caller and the rows already entered stay; a later call supplies the rest.
void FillErrorCatalogue(ErrorCatalogue& catalogue) {
    for (const CodeText& row : kErrorRows) {
        // Indexing inserts an empty string for an absent code, which then differs from the row's
        // text and is filled in below.
        WideString& message = catalogue[row.code];
        // An equal text is not assigned again, since writing to the string could invalidate a
        // pointer that DescribeStatus gave out earlier. Inserting other rows does not move it.
        if (message != row.text) {
            message = row.text;
        }
    }
}

// The result is borrowed: a text from the map lasts only until its entry is changed or erased, so
// a caller that needs it longer must copy it.
const WideChar* DescribeStatus(const ErrorCatalogue& catalogue, std::int32_t code) {
    // Codes outside 2 to 16 go straight to the OpenCL names: -5 gives "CL_OUT_OF_RESOURCES", and
    // 17, which that table lacks, gives "CL_UNKNOWN_ERROR". With an empty map 15 goes the same
    // way, so this test must stay ahead of the one for 15.
    if (catalogue.empty() || code < 2 || code > 16) {
        return OpenCLStatusName(code);
    }
    // Handled apart because the map has no entry for 15, and the lookup below would end in
    // "CL_UNKNOWN_ERROR".
    if (code == 15) {
        return kWarpAllocationMessage;
    }
    const auto row = catalogue.find(code);
    // A partly filled map can lack a row; find, unlike indexing, does not insert one.
    return row == catalogue.end() ? OpenCLStatusName(code) : row->second.c_str();
}

const WideChar* OpenCLStatusName(std::int32_t code) {
    // The comparison is reversed to suit the descending order: entries are passed over while their
    // code is greater than the wanted one. For -11 that passes -1 to -10 and stops at -12. A new
    // row must keep the order, or the search can miss codes that are in the table.
    const auto found = std::lower_bound(
        std::begin(kOpenCLStatusNames), std::end(kOpenCLStatusNames), code,
        [](const CodeText& entry, std::int32_t wanted) { return entry.code > wanted; });
    // The search gives a position, not a match. For -2000 it gives the end, which must be ruled
    // out before the entry is read; for -11 it gives -12, and the codes differ.
    if (found != std::end(kOpenCLStatusNames) && found->code == code) {
        return found->text;
    }
    // Reached for gaps such as -11 or -20, for zero and for positive codes.
    return QOR_TEXT("CL_UNKNOWN_ERROR");
}

} // namespace qor
