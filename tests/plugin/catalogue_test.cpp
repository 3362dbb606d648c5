/*
 * Checks what the plug-in tells about itself, its identity texts and its list of algorithms,
 * through the states a host can bring it into: just loaded, initialised, released and initialised
 * again. Two helpers hold the expected answers, and the tests call them between Init and Release
 * on the fixture's plugin. The identity is expected in each of these states, whereas the
 * algorithms are gone between a Release and the next Init. The other tests cover untouched
 * out-parameters, stable pointers and the order of the argument checks.
 */
#include "plugin_session.h"

namespace qor::test {
namespace {

using Catalogue = PluginSession;

void ExpectIdentity(PluginLibrary& plugin) {
    const QORChar* type = nullptr;
    const QORChar* guid = nullptr;
    const QORChar* description = nullptr;
    EXPECT_EQ(0, plugin.GetPluginType(&type));
    EXPECT_EQ(0, plugin.GetPluginGUID(&guid));
    EXPECT_EQ(0, plugin.GetPluginDescription(&description));
    EXPECT_EQ(ToText("QOR"), Text(type));
    EXPECT_EQ(ToText("{ca92bc78-a617-420b-8367-e01c8f82cf9f}"), Text(guid));
    EXPECT_EQ(ToText("QOR Warping Plugin"), Text(description));
}

// Valid only while the catalogue is filled, so not between Release and Init.
void ExpectAlgorithms(PluginLibrary& plugin) {
    std::int32_t count = 0;
    EXPECT_EQ(0, plugin.GetAlgoNumber(&count));
    EXPECT_EQ(2, count);
    const QORChar* name = nullptr;
    EXPECT_EQ(0, plugin.GetAlgoDescription(0, &name));
    EXPECT_EQ("Nearest", FromText(name));
    EXPECT_EQ(0, plugin.GetAlgoDescription(1, &name));
    EXPECT_EQ("Bilinear", FromText(name));
    // 2 is the first index past the end. 4294967295 is the largest unsigned value; taken as a
    // signed 32-bit number it would be -1 and slip through a comparison with the count.
    for (std::uint32_t outOfBounds : {2u, 4294967295u}) {
        // Cleared because the query before left it pointing at a name, which would hide whether
        // the refused call wrote to it.
        name = nullptr;
        EXPECT_EQ(QOR_STATUS_ALGO_INDEX_OUT_OF_BOUNDS,
                  plugin.GetAlgoDescription(outOfBounds, &name));
        EXPECT_EQ(nullptr, name);
    }
}

TEST_F(Catalogue, IdentityAndAlgorithmsInEveryState) {
    SCOPED_TRACE("loaded");
    ExpectIdentity(plugin);
    ExpectAlgorithms(plugin);
    ASSERT_EQ(0, plugin.Init());
    ExpectIdentity(plugin);
    ExpectAlgorithms(plugin);
    ASSERT_EQ(0, plugin.Release());
    ExpectIdentity(plugin);
    ASSERT_EQ(0, plugin.Init());
    ExpectAlgorithms(plugin);
}

TEST_F(Catalogue, AfterReleaseNoAlgorithmIsDefined) {
    ASSERT_EQ(0, plugin.Release());
    // An arbitrary start value that shows the refused query does not write a count of 0.
    std::int32_t count = 77;
    EXPECT_EQ(QOR_STATUS_NO_ALGORITHM_DEFINED, plugin.GetAlgoNumber(&count));
    EXPECT_EQ(77, count);
    const QORChar* name = nullptr;
    // In an empty catalogue even index 0 is out of bounds, so this query answers with another code
    // than the count does.
    EXPECT_EQ(QOR_STATUS_ALGO_INDEX_OUT_OF_BOUNDS, plugin.GetAlgoDescription(0, &name));
    EXPECT_EQ(nullptr, name);
}

TEST_F(Catalogue, TheIdentityTextsAreTheSameConstants) {
    const QORChar* first = nullptr;
    const QORChar* second = nullptr;
    plugin.GetPluginGUID(&first);
    plugin.Release();
    plugin.GetPluginGUID(&second);
    // Compares the addresses, not the characters: a host may keep the pointer across a Release.
    EXPECT_EQ(first, second);
}

// The catalogue queries answer an empty catalogue (2) or an index beyond it (3) before they look at
// the out-pointer; only then is a null out-pointer refused with 4. Code 0 needs no out-pointer.
TEST_F(Catalogue, NullOutPointersAreRefusedAfterTheCatalogueChecks) {
    EXPECT_EQ(QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA, plugin.GetPluginType(nullptr));
    EXPECT_EQ(QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA, plugin.GetPluginGUID(nullptr));
    EXPECT_EQ(QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA, plugin.GetPluginDescription(nullptr));
    EXPECT_EQ(QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA, plugin.GetAlgoNumber(nullptr));
    EXPECT_EQ(QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA, plugin.GetAlgoDescription(0, nullptr));
    // Both arguments are bad here, and the index decides the answer. With index 0 above, only the
    // null pointer is left to refuse.
    EXPECT_EQ(QOR_STATUS_ALGO_INDEX_OUT_OF_BOUNDS, plugin.GetAlgoDescription(2, nullptr));
    EXPECT_EQ(QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA, plugin.GetErrorDescription(5, nullptr));
    EXPECT_EQ(0, plugin.GetErrorDescription(0, nullptr));
    plugin.Release();
    EXPECT_EQ(QOR_STATUS_NO_ALGORITHM_DEFINED, plugin.GetAlgoNumber(nullptr));
}

} // namespace
} // namespace qor::test
