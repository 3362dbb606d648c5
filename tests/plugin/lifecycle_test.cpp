#include "plugin_session.h"

namespace qor::test {
namespace {

using Lifecycle = PluginSession;

TEST_F(Lifecycle, InitTwiceAndReleaseTwiceReturnZero) {
    EXPECT_EQ(0, plugin.Init());
    EXPECT_EQ(0, plugin.Init());
    EXPECT_EQ(0, plugin.Release());
    EXPECT_EQ(0, plugin.Release());
}

} // namespace
} // namespace qor::test
