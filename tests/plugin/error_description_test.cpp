/*
 * Checks which text the plug-in gives for a status code, depending on whether its own error
 * catalogue is filled. With the catalogue filled, the plug-in's codes get their own messages, and
 * other codes get an OpenCL name or CL_UNKNOWN_ERROR. Release empties the catalogue, so that the
 * plug-in's codes fall through to the OpenCL names until Init fills it again. The last test
 * compares pointers to show that asking for a text leaves the catalogue as it was.
 */
#include "plugin_session.h"

namespace qor::test {
namespace {

using ErrorDescription = PluginSession;

// The rows lie mostly at the ends of the named ranges and just outside them, such as -19 with a
// name and -20 without. Codes 13 and 15 share one text. The smallest value is written as a
// subtraction because 2147483648 does not fit a 32-bit int before the minus applies.
const std::pair<std::int32_t, const char*> kBuiltAnswers[] = {
    {1, "CL_UNKNOWN_ERROR"},
    {2, "No algorithm defined"},
    {3, "Algo index out of bounds"},
    {4, "Empty or inconsistent data"},
    {5, "Section index out of bounds"},
    {6, "Unknown parameter"},
    {7, "Cannot load kernel file"},
    {8, "Environment variable to plugin path not found"},
    {9, "Cannot load warping file"},
    {10, "Unknown warping file version"},
    {11, "Missing one or several input parameters"},
    {12, "Mirror rotation and driver's height values do not match warping file data"},
    {13, "Error allocating on CPU"},
    {14, "Plugin is not initialized. Please call Init() before any API calls."},
    {15, "Error allocating on CPU"},
    {16, "Unknown error"},
    {17, "CL_UNKNOWN_ERROR"},
    {2147483647, "CL_UNKNOWN_ERROR"},
    {-1, "CL_DEVICE_NOT_FOUND"},
    {-5, "CL_OUT_OF_RESOURCES"},
    {-10, "CL_IMAGE_FORMAT_NOT_SUPPORTED"},
    {-11, "CL_UNKNOWN_ERROR"},
    {-12, "CL_MAP_FAILURE"},
    {-19, "CL_KERNEL_ARG_INFO_NOT_AVAILABLE"},
    {-20, "CL_UNKNOWN_ERROR"},
    {-25, "CL_UNKNOWN_ERROR"},
    {-30, "CL_INVALID_VALUE"},
    {-72, "CL_MAX_SIZE_RESTRICTION_EXCEEDED"},
    {-73, "CL_UNKNOWN_ERROR"},
    {-999, "CL_UNKNOWN_ERROR"},
    {-1000, "CL_INVALID_GL_SHAREGROUP_REFERENCE_KHR"},
    {-1013, "CL_DX9_MEDIA_SURFACE_NOT_ACQUIRED_KHR"},
    {-1014, "CL_UNKNOWN_ERROR"},
    {-1057, "CL_DEVICE_PARTITION_FAILED_EXT"},
    {-1059, "CL_INVALID_PARTITION_NAME_EXT"},
    {-1060, "CL_UNKNOWN_ERROR"},
    {-1092, "CL_EGL_RESOURCE_NOT_ACQUIRED_KHR"},
    {-1101, "CL_VA_API_MEDIA_SURFACE_NOT_ACQUIRED_INTEL"},
    {-1102, "CL_UNKNOWN_ERROR"},
    {-2147483647 - 1, "CL_UNKNOWN_ERROR"},
};

// The loop runs before any Init, so the catalogue must already be filled by loading alone.
TEST_F(ErrorDescription, AnswersEveryCodeAfterTheBuild) {
    for (const auto& [code, text] : kBuiltAnswers) {
        EXPECT_EQ(text, ErrorText(code)) << "code " << code;
    }
    ASSERT_EQ(0, plugin.Init());
    // Filling the catalogue again must leave 16 with its own message.
    EXPECT_EQ("Unknown error", ErrorText(16));
}

TEST_F(ErrorDescription, CodeZeroWritesNothing) {
    // Starts at a real text, so that even a null written by the call would be noticed.
    const QORChar* text = QOR_TEXT("before");
    const QORChar* before = text;
    EXPECT_EQ(0, plugin.GetErrorDescription(0, &text));
    EXPECT_EQ(before, text);
}

// While the catalogue is empty every code is named by the OpenCL table, 15 and 16 included.
TEST_F(ErrorDescription, AfterReleaseEveryCodeGetsItsOpenCLName) {
    ASSERT_EQ(0, plugin.Release());
    // 2, 9 and 14 have messages of their own while the catalogue is filled, so this answer shows
    // that those rows are gone.
    for (std::int32_t code : {2, 9, 14, 15, 16}) {
        EXPECT_EQ("CL_UNKNOWN_ERROR", ErrorText(code)) << code;
    }
    // The OpenCL names do not depend on the catalogue and survive the Release.
    EXPECT_EQ("CL_OUT_OF_HOST_MEMORY", ErrorText(-6));
    ASSERT_EQ(0, plugin.Init());
    EXPECT_EQ("Plugin is not initialized. Please call Init() before any API calls.", ErrorText(14));
}

// Queries add no row: 15 is answered without entering it, and 16 keeps its own row.
TEST_F(ErrorDescription, QueriesAddNoRow) {
    const QORChar* first = nullptr;
    const QORChar* again = nullptr;
    // 15 is asked before 16 on purpose: if the query entered a row for 15, the answer for 16 could
    // change.
    plugin.GetErrorDescription(15, &first);
    plugin.GetErrorDescription(16, &again);
    EXPECT_EQ("Unknown error", FromText(again));
    plugin.GetErrorDescription(15, &again);
    // The same address both times, so the query for 16 in between did not move or replace the text
    // for 15.
    EXPECT_EQ(first, again);
}

} // namespace
} // namespace qor::test
