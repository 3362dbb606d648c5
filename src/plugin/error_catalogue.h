#pragma once

#include "plugin/wide_text.h"

#include <cstdint>
#include <map>

namespace qor {

// Status code to message: rows 1 to 14 and 16.
using ErrorCatalogue = std::map<std::int32_t, WideString>;

// Enters the fifteen rows, writing the same texts again in place where they exist.
void FillErrorCatalogue(ErrorCatalogue& catalogue);

// The message of a non-zero code: the catalogue's row for 2 to 14 and 16, the meaning of status 15,
// and the OpenCL status name for every other code and for every code while the catalogue is empty.
const WideChar* DescribeStatus(const ErrorCatalogue& catalogue, std::int32_t code);

// The symbolic name that OpenCL gives a status code, "CL_UNKNOWN_ERROR" for codes it does not list.
const WideChar* OpenCLStatusName(std::int32_t code);

} // namespace qor
