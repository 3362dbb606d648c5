#pragma once

// Loads the built plug-in at run time and looks its thirteen functions up by name, the way a host
// does, so that every test drives the real library and the state right after loading.
#include "QORPlugin.h"

#include <string>
#include <string_view>

namespace qor::test {

using Text = std::basic_string<QORChar>;

// ASCII (or UTF-8 restricted to the Basic Multilingual Plane) to the interface's text type.
Text ToText(std::string_view utf8);
std::string FromText(const QORChar* text);

struct PluginLibrary {
    void* handle = nullptr;
    QOR_InitFunction Init = nullptr;
    QOR_ReleaseFunction Release = nullptr;
    QOR_GetTextFunction GetPluginType = nullptr;
    QOR_GetTextFunction GetPluginGUID = nullptr;
    QOR_GetTextFunction GetPluginDescription = nullptr;
    QOR_GetAlgoNumberFunction GetAlgoNumber = nullptr;
    QOR_GetAlgoDescriptionFunction GetAlgoDescription = nullptr;
    QOR_GetErrorDescriptionFunction GetErrorDescription = nullptr;
    QOR_SetDataDoubleFunction SetDataDouble = nullptr;
    QOR_SetDataUnsignedIntFunction SetDataUnsignedInt = nullptr;
    QOR_SetDataUnsignedCharFunction SetDataUnsignedChar = nullptr;
    QOR_SetDataStringFunction SetDataString = nullptr;
    QOR_RunFunction Run = nullptr;
};

// The library built with the tests (QOR_PLUGIN_PATH), or the path given. Aborts the test program
// with a message when the library or one of the functions cannot be found.
PluginLibrary LoadPluginLibrary(const std::string& path = QOR_PLUGIN_PATH);
void UnloadPluginLibrary(PluginLibrary& library);

} // namespace qor::test
