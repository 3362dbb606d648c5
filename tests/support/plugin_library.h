#pragma once

// Loads the built plug-in at run time through the host-support header, the way a host does, so that
// every test drives the real library and the state right after loading.
#include "QORPluginLoader.h"

#include <string>
#include <string_view>

namespace qor::test {

using Text = std::basic_string<QORChar>;

// UTF-8 to the interface's text and back. Abort the test program for what is no valid text: tests
// that need an unpaired surrogate build it by hand.
Text ToText(std::string_view utf8);
std::string FromText(const QORChar* text);

// The thirteen exports of the loaded library, called as plugin.Run(0).
using PluginLibrary = QORPluginLibrary;

// The library built with the tests (QOR_PLUGIN_PATH), or the path given. Aborts the test program
// with the loader's reason when the library or one of the functions cannot be found.
PluginLibrary LoadPluginLibrary(const std::string& path = QOR_PLUGIN_PATH);
void UnloadPluginLibrary(PluginLibrary& library);

} // namespace qor::test
