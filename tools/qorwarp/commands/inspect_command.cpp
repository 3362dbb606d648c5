/*
 * Registers the inspect subcommand and reports what a warping file holds. The run step reads the
 * file, and only if the read status is 0 does it summarise the sections and look for findings,
 * which then go to either the text or the JSON printer. A file that opens but does not parse, and
 * one that cannot be read at all, take separate paths, yet both still give a JSON document under
 * --json. Reports go to stdout and the parse errors to stderr, so the JSON can be piped on its
 * own.
 */
#include "commands/inspect_command.h"

#include "QORPlugin.h"
#include "common/command_options.h"
#include "common/text_format.h"
#include "common/tool_error.h"
#include "warping_files/warping_file.h"
#include "warping_files/warping_findings.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>

namespace qorwarp {
namespace {

using Json = nlohmann::ordered_json;

// A float as the number its shortest text shows, so 0.1f prints as 0.1.
Json FloatJson(float value) {
    // Storing the float directly would widen it to double, and 0.1f would come out as
    // 0.10000000149011612. The text must be a valid JSON number, as parse throws on anything else.
    return Json::parse(FormatFloat(value));
}

// Describes a failed read. The keys section and value appear only for the items they apply to, so
// a consumer must expect them to be absent: a bad grid value has both, a bad driver height only
// section.
Json ProblemJson(const WarpingFile& file) {
    const qor::WarpingReadProblem& problem = file.read.problem;
    Json json;
    json["status"] = file.read.status;
    json["line"] = problem.location.line;
    json["column"] = problem.location.column;
    json["item"] = ItemName(problem.item);
    if (problem.item == qor::WarpingItem::MirrorRotation ||
        problem.item == qor::WarpingItem::DriverHeight ||
        problem.item == qor::WarpingItem::GridValue) {
        json["section"] = problem.section;
    }
    if (problem.item == qor::WarpingItem::GridValue) {
        json["value"] = problem.value;
    }
    json["endOfText"] = problem.endOfText;
    json["message"] = DescribeReadProblem(file);
    return json;
}

// The whole report as one JSON text; a string that is not UTF-8 (none should be: file text goes
// through ShownText) is written with replacement characters, so that the output stays valid JSON.
void PrintDocument(const Json& json) {
    // Two spaces of indentation; the false leaves non-ASCII characters as UTF-8 instead of
    // escaping them. Keys come out in the order they were assigned, because Json is the ordered
    // variant.
    std::cout << json.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    std::cout.flush();
}

// Keys shared by both outcomes come first. After a failed read, error takes the place of the
// counts, sections and warnings, and the two lists are not looked at, so the caller may pass them
// empty.
void PrintJson(const WarpingFile& file, const std::vector<SectionSummary>& sections,
               const std::vector<Finding>& findings) {
    Json json;
    json["file"] = PathText(file.path);
    json["header"] = ShownText(file.headerLine);
    json["version"] = file.version;
    if (file.read.status != 0) {
        json["error"] = ProblemJson(file);
        PrintDocument(json);
        return;
    }
    const qor::WarpingData& data = file.read.data;
    json["sectionCount"] = data.SectionCount;
    json["gridColumns"] = data.GridColumns;
    json["gridRows"] = data.GridRows;
    // Set before the loop so that the key is present as an empty array even when nothing is
    // appended; the same holds for warnings below.
    json["sections"] = Json::array();
    for (const SectionSummary& section : sections) {
        // nlohmann turns a braced list into an object when each element is a pair that starts with
        // a string. Adding an element of another shape would silently turn the entry into an
        // array.
        json["sections"].push_back({
            {"index", section.index},
            {"mirrorRotation", FloatJson(section.mirrorRotation)},
            {"driverHeight", FloatJson(section.driverHeight)},
            {"horizontal", {{"min", section.horizontalMin}, {"max", section.horizontalMax}}},
            {"vertical", {{"min", section.verticalMin}, {"max", section.verticalMax}}},
        });
    }
    json["warnings"] = Json::array();
    for (const Finding& finding : findings) {
        Json warning{{"kind", FindingName(finding.kind)}};
        // Findings that concern no single section leave the key out.
        if (finding.section) {
            warning["section"] = *finding.section;
        }
        warning["message"] = finding.message;
        json["warnings"].push_back(warning);
    }
    PrintDocument(json);
}

void PrintText(const WarpingFile& file, const std::vector<SectionSummary>& sections,
               const std::vector<Finding>& findings, bool pguGiven) {
    const qor::WarpingData& data = file.read.data;
    std::printf("file      %s\n", PathText(file.path).c_str());
    std::printf("header    \"%s\" (version %s)\n", ShownText(file.headerLine).c_str(),
                file.version.c_str());
    std::printf("sections  %u\n", data.SectionCount);
    std::printf("grid      %u x %u points (columns x rows)\n\n", data.GridColumns, data.GridRows);
    // The widths 7, 14, 11, 19 and 19 must match those of the row format in the loop below, or the
    // columns no longer line up.
    std::printf("%7s  %14s  %11s  %19s  %19s\n", "section", "rotation (deg)", "height (mm)",
                "horizontal min..max", "vertical min..max");
    for (const SectionSummary& section : sections) {
        // Joined into one string first, so that the pair is right-aligned as a whole in its 19
        // characters.
        const std::string horizontal =
            std::to_string(section.horizontalMin) + " .. " + std::to_string(section.horizontalMax);
        const std::string vertical =
            std::to_string(section.verticalMin) + " .. " + std::to_string(section.verticalMax);
        std::printf("%7u  %14s  %11s  %19s  %19s\n", section.index,
                    FormatFloat(section.mirrorRotation).c_str(),
                    FormatFloat(section.driverHeight).c_str(), horizontal.c_str(),
                    vertical.c_str());
    }
    std::printf("\n");
    if (findings.empty()) {
        std::printf("no warnings\n");
    } else {
        std::printf("%zu warning%s:\n", findings.size(), findings.size() == 1 ? "" : "s");
        for (const Finding& finding : findings) {
            std::printf("  %s\n", finding.message.c_str());
        }
    }
    // Comes after the findings so that "no warnings" is not taken to cover the PGU limits when no
    // PGU was given.
    if (!pguGiven) {
        std::printf("(give --pgu WIDTHxHEIGHT to check the grid values against the PGU)\n");
    }
}

} // namespace

CLI::App* AddInspectCommand(CLI::App& app, InspectOptions& options) {
    CLI::App* command = app.add_subcommand(
        "inspect", "Read a warping file as the plug-in does and list its sections and warnings.");
    AddWarpingOption(*command, options.warping, true);
    AddOptionalPguOption(*command, options.pgu,
                         "PGU resolution, such as 800x480: warn of grid points beyond it");
    command->add_flag("--json", options.json, "Print the report as one JSON document");
    return command;
}

int RunInspect(const InspectOptions& options) {
    const std::optional<Dimensions>& pgu = options.pgu;
    // Optional because the value is made inside the try block but used after it.
    std::optional<WarpingFile> read;
    try {
        read = ReadWarpingFileAt(PathOfText(options.warping));
    } catch (const ToolError& error) {
        // Gives JSON consumers a document even here, then rethrows so that the caller still sees
        // the failure. The null status tells this case from a failed parse, which carries a
        // number.
        if (options.json) {
            PrintDocument({{"file", PathText(PathOfText(options.warping))},
                           {"error", {{"status", nullptr}, {"message", error.what()}}}});
        }
        throw;
    }
    const WarpingFile& file = *read;
    if (file.read.status != 0) {
        if (options.json) {
            PrintJson(file, {}, {});
        }
        // Running out of memory says nothing about the file's content, so this message leaves out
        // the advice to correct it.
        if (file.read.status == QOR_STATUS_CPU_ALLOCATION_ERROR) {
            std::fprintf(stderr, "qorwarp: error: not enough memory to read %s.\n",
                         PathText(file.path).c_str());
        } else {
            std::fprintf(stderr,
                         "qorwarp: error: %s cannot be used as a warping file: %s. Correct the "
                         "file there; the plug-in refuses it with status %u.\n",
                         PathText(file.path).c_str(), DescribeReadProblem(file).c_str(),
                         file.read.status);
        }
        // Reached with and without --json: the error text on stderr comes in addition to the
        // document.
        return 1;
    }
    const std::vector<SectionSummary> sections = SummarizeSections(file.read.data);
    const std::vector<Finding> findings = FindWarpProblems(file.read.data, pgu);
    if (options.json) {
        PrintJson(file, sections, findings);
    } else {
        PrintText(file, sections, findings, pgu.has_value());
    }
    return 0;
}

} // namespace qorwarp
