// qorwarp: the command-line host of the QOR warping plug-in.
#include "commands/draw_command.h"
#include "commands/inspect_command.h"
#include "commands/make_sample_command.h"
#include "commands/warp_command.h"
#include "common/command_line.h"
#include "common/tool_error.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <iostream>

namespace {

const std::vector<std::string> kAlgorithms = {"nearest", "bilinear"};

// Algorithm names are taken in any letter case.
std::string Lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"qorwarp: pre-distorts images for a head-up display with the QOR warping plug-in, "
                 "and inspects, draws and makes warping files."};
    app.require_subcommand(1);
    // Options are --name on every system: read as a Windows-style /name, a path from the root of
    // the drive would be taken for an option. Subcommands inherit this when added.
    app.allow_windows_style_options(false);

    qorwarp::WarpOptions warp;
    double driverHeight = 0.0;
    double mirrorRotation = 0.0;
    std::string plugin;
    CLI::App* warpCommand =
        app.add_subcommand("warp", "Warp PNG or PPM images through the plug-in into PNG images of "
                                   "the PGU size.");
    warpCommand->add_option("--warping", warp.warping, "Warping file")->required();
    warpCommand
        ->add_option("--input", warp.inputs,
                     "Input image (PNG or binary PPM/PGM; grey and RGBA become RGB), several "
                     "images, or a folder of them")
        ->required();
    warpCommand
        ->add_option("--output", warp.output,
                     "Output PNG; a folder when several images or a folder are given")
        ->required();
    warpCommand->add_option("--pgu", warp.pgu, "PGU resolution WIDTHxHEIGHT, such as 800x480")
        ->required();
    CLI::Option* heightOption =
        warpCommand->add_option("--height", driverHeight, "Driver's eye height (mm)");
    CLI::Option* rotationOption =
        warpCommand->add_option("--rotation", mirrorRotation, "Mirror rotation (degrees)");
    warpCommand->add_option("--algorithm", warp.algorithm, "nearest or bilinear")
        ->check(CLI::IsMember(kAlgorithms, CLI::ignore_case))
        ->capture_default_str();
    CLI::Option* pluginOption = warpCommand->add_option(
        "--plugin", plugin, "Plug-in library (default: the one built beside qorwarp)");

    qorwarp::InspectOptions inspect;
    std::string inspectPgu;
    CLI::App* inspectCommand = app.add_subcommand(
        "inspect", "Read a warping file as the plug-in does and list its sections and warnings.");
    inspectCommand->add_option("file", inspect.warping, "Warping file")->required();
    CLI::Option* inspectPguOption = inspectCommand->add_option(
        "--pgu", inspectPgu, "Check the grid values against this PGU resolution, WIDTHxHEIGHT");
    inspectCommand->add_flag("--json", inspect.json, "Print JSON");

    qorwarp::DrawOptions draw;
    std::string drawInput;
    CLI::App* drawCommand =
        app.add_subcommand("draw", "Draw a section's grid over the PGU frame as PNG or SVG.");
    drawCommand->add_option("file", draw.warping, "Warping file")->required();
    drawCommand->add_option("--section", draw.section, "Section index, from 0")->required();
    drawCommand->add_option("--pgu", draw.pgu, "PGU resolution WIDTHxHEIGHT")->required();
    drawCommand->add_option("--output", draw.output, "Picture file, .png or .svg")->required();
    CLI::Option* drawInputOption = drawCommand->add_option(
        "--input", drawInput, "Also draw this image, warped through the section, under the grid");
    drawCommand->add_option("--algorithm", draw.algorithm, "nearest or bilinear, for --input")
        ->check(CLI::IsMember(kAlgorithms, CLI::ignore_case))
        ->capture_default_str();

    qorwarp::MakeSampleOptions sample;
    CLI::App* sampleCommand = app.add_subcommand(
        "make-sample", "Write a synthetic head-up display warping file and a test card.");
    sampleCommand->add_option("--warping", sample.warping, "Warping file to write")
        ->capture_default_str();
    sampleCommand->add_option("--test-card", sample.testCard, "Test card PNG to write")
        ->capture_default_str();
    sampleCommand->add_option("--pgu", sample.pgu, "PGU resolution the grid fills")
        ->capture_default_str();
    sampleCommand->add_option("--grid", sample.grid, "Grid points, COLUMNSxROWS")
        ->capture_default_str();
    sampleCommand->add_option("--sections", sample.sections, "Number of sections")
        ->capture_default_str();
    sampleCommand->add_option("--card-size", sample.cardSize, "Test card size WIDTHxHEIGHT")
        ->capture_default_str();

    try {
        const std::vector<std::string> arguments = qorwarp::CommandLineArguments(argc, argv);
        std::vector<const char*> pointers;
        for (const std::string& argument : arguments) {
            pointers.push_back(argument.c_str());
        }
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& error) {
        if (app.get_subcommands().empty() && error.get_exit_code() != 0) {
            std::cerr << app.help();
        }
        return app.exit(error);
    }
    warp.algorithm = Lowercase(warp.algorithm);
    draw.algorithm = Lowercase(draw.algorithm);

    try {
        if (*warpCommand) {
            if (*heightOption) {
                warp.driverHeight = driverHeight;
            }
            if (*rotationOption) {
                warp.mirrorRotation = mirrorRotation;
            }
            if (*pluginOption) {
                warp.plugin = plugin;
            }
            qorwarp::RunWarpCommand(warp);
        } else if (*inspectCommand) {
            if (*inspectPguOption) {
                inspect.pgu = inspectPgu;
            }
            return qorwarp::RunInspect(inspect);
        } else if (*drawCommand) {
            if (*drawInputOption) {
                draw.input = drawInput;
            }
            qorwarp::RunDrawCommand(draw);
        } else if (*sampleCommand) {
            qorwarp::RunMakeSampleCommand(sample);
        }
    } catch (const qorwarp::ToolError& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "qorwarp: error: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "qorwarp: error: %s\n", error.what());
        return 1;
    }
    return 0;
}
