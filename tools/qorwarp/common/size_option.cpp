/*
 * Turns the text of a size option into a width and a height, with one message for a malformed text
 * and another for a value out of range. The two sides are read by moving one position along the
 * text, and the PGU option then adds a limit on the whole image to the limits on its sides.
 */
#include "common/size_option.h"

#include "common/tool_error.h"

#include <charconv>

namespace qorwarp {
namespace {

bool ReadSide(const char*& position, const char* end, std::uint32_t& value) {
    const auto result = std::from_chars(position, end, value);
    if (result.ec != std::errc{} || result.ptr == position) {
        return false;
    }
    // Moved after a successful read, so that the caller finds the separator or the end of the text
    // here.
    position = result.ptr;
    return true;
}

} // namespace

Dimensions ParseDimensions(const std::string& text, const std::string& option,
                           std::uint32_t minimum, std::uint32_t maximum, const char* example) {
    Dimensions size;
    const char* position = text.data();
    const char* end = text.data() + text.size();
    // The order matters: each test against end guards the character read after it. "800x480" gives
    // 800, steps over the x and gives 480 at the end; "800x480px" fails the last test.
    const bool read = !text.empty() && text.front() != '+' && ReadSide(position, end, size.width) &&
                      position != end &&
                      (*position == 'x' || *position == 'X' || *position == '*') &&
                      ++position != end && *position != '+' &&
                      ReadSide(position, end, size.height) && position == end;
    if (!read) {
        throw ToolError(option + " expects WIDTHxHEIGHT such as " + example + ", not '" + text +
                        "'.");
    }
    if (size.width < minimum || size.height < minimum || size.width > maximum ||
        size.height > maximum) {
        throw ToolError(option + " " + text + " is out of range: give a width and a height from " +
                        std::to_string(minimum) + " to " + std::to_string(maximum) + ", such as " +
                        example + ".");
    }
    return size;
}

Dimensions ParsePguOption(const std::string& text) {
    // 40000x40000 passes the side limits but needs 4,800,000,000 bytes; a 32-bit product would
    // wrap to 505,032,704 and pass, hence the 64-bit one.
    const Dimensions pgu = ParseDimensions(text, "--pgu", 1, kLargestPguSide, "800x480");
    // The plug-in indexes the PGU image in 32 bits.
    if (3 * std::uint64_t{pgu.width} * pgu.height > QOR_MAX_IMAGE_BYTES) {
        throw ToolError("--pgu " + text +
                        " is too large: 3 x width x height bytes must stay below 2^32; give a "
                        "smaller PGU.");
    }
    return pgu;
}

} // namespace qorwarp
