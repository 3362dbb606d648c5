/*
 * Loads a plug-in just long enough to collect its identity and algorithms as text. A ToolError on
 * the way becomes a line of the result, so the caller still gets a description.
 */
#include "host/plugin_identity.h"

#include "common/text_format.h"
#include "common/tool_error.h"
#include "host/plugin_host.h"
#include "host/qor_text.h"

namespace qorwarp {
namespace {

std::string Identity(QOR_GetTextFunction get) {
    const QORChar* text = nullptr;
    // A getter that fails costs its own line alone; the remaining ones are still asked.
    return get(&text) == 0 ? FromQorText(text) : std::string("(not given)");
}

} // namespace

std::string DescribePlugin(const std::filesystem::path& path) {
    std::string lines = "plug-in      " + PathText(path) + "\n";
    try {
        // Lives inside the try block, so the plug-in is unloaded before the text is returned;
        // everything kept from it is a copy.
        const PluginHost plugin(path);
        const PluginFunctions& qor = plugin.Functions();
        lines += "type         " + Identity(qor.GetPluginType) + "\n";
        lines += "GUID         " + Identity(qor.GetPluginGUID) + "\n";
        lines += "description  " + Identity(qor.GetPluginDescription) + "\n";
        std::string algorithms;
        const std::vector<std::string> names = plugin.AlgorithmNames();
        for (std::size_t index = 0; index < names.size(); ++index) {
            // Two algorithms A and B give "0 A, 1 B".
            algorithms += (index == 0 ? "" : ", ") + std::to_string(index) + " " + names[index];
        }
        lines += "algorithms   " + algorithms + "\n";
    } catch (const ToolError& error) {
        lines += "             does not load: " + std::string(error.what()) + "\n";
    }
    return lines;
}

} // namespace qorwarp
