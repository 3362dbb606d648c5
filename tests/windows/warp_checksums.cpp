// Warps a fixed set of cases through the loaded plug-in and prints one line per case and algorithm:
// its name, Run's status and a checksum of the output image. The Linux and the Windows builds must
// print the same lines; the program fails when a step of the host sequence fails.
#include "plugin_library.h"
#include "utf8_text.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qor::test::PluginLibrary;

struct WarpCase {
    std::string name;
    std::uint32_t pguWidth;
    std::uint32_t pguHeight;
    std::uint32_t inputWidth;
    std::uint32_t inputHeight;
    std::vector<std::uint8_t> input;
    std::string warpingFile; // the file's text
    double height;
    double rotation;
};

// FNV-1a, 64 bits.
std::uint64_t Checksum(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 0x100000001b3u;
    }
    return hash;
}

std::vector<std::uint8_t> Pattern(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> image;
    image.reserve(std::size_t{3} * width * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            image.push_back(static_cast<std::uint8_t>(x * 5 + y * 3));
            image.push_back(static_cast<std::uint8_t>(x ^ y));
            image.push_back(static_cast<std::uint8_t>(x * y / 7));
        }
    }
    return image;
}

// A grid of columns x rows points over a PGU of width x height, each point placed by the mapping
// from its regular position (integer arithmetic only, so both builds make the same grid).
template <typename Mapping>
std::string GridText(std::uint32_t columns, std::uint32_t rows, std::int64_t width,
                     std::int64_t height, Mapping mapping) {
    std::ostringstream text;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            const std::int64_t nx = width * c / (columns - 1);
            const std::int64_t ny = height * r / (rows - 1);
            std::int64_t x = 0;
            std::int64_t y = 0;
            mapping(nx, ny, x, y);
            text << x << ' ' << y << (c + 1 == columns ? '\n' : ' ');
        }
    }
    return text.str();
}

// Barrel distortion over 400 x 300 in three sections; the middle one is selected.
WarpCase Barrel() {
    const auto barrel = [](std::int64_t shift) {
        return [shift](std::int64_t nx, std::int64_t ny, std::int64_t& x, std::int64_t& y) {
            const std::int64_t dx = nx - 200;
            const std::int64_t dy = ny - 150;
            const std::int64_t r2 = dx * dx + dy * dy;
            x = 200 + dx * (200000 + r2 - shift * 1000) / 262500;
            y = 150 + dy * (200000 + r2 + shift * 1000) / 262500;
        };
    };
    std::string text = "ZEMRA - Warping file v3.0\nbarrel, three sections\n-7\n3 17 13\n"
                       "-1.5 0.25 2e0 rotations\n"
                       "950.125 1.00025e3 1100.75 heights\n";
    for (std::int64_t shift : {-40, 0, 40}) {
        text += GridText(17, 13, 400, 300, barrel(shift));
    }
    return {"barrel", 400, 300, 320, 240, Pattern(320, 240), text, 1000.25, 0.25};
}

WarpCase WithCrLf(WarpCase warpCase) {
    std::string text;
    for (char c : warpCase.warpingFile) {
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    warpCase.name += "-crlf";
    warpCase.warpingFile = text;
    return warpCase;
}

// A keystone over a PGU of 800 x 480 from a 640 x 480 input.
WarpCase Keystone() {
    const auto keystone = [](std::int64_t nx, std::int64_t ny, std::int64_t& x, std::int64_t& y) {
        x = 400 + (nx - 400) * (600 + ny) / 1080;
        y = ny * (nx + 1600) / 2400;
    };
    const std::string text = "TARVO - Warping file v1.0\nkeystone\n0\n1 33 17\n0\n0\n" +
                             GridText(33, 17, 800, 480, keystone);
    return {"keystone", 800, 480, 640, 480, Pattern(640, 480), text, 0.0, 0.0};
}

// Sample column 25 of a 4 x 1 PGU lands at 0.49999997, the float just below one half.
WarpCase BelowOneHalf() {
    std::vector<std::uint8_t> input(3 * 80, 0);
    std::fill(input.begin() + 3 * 49, input.begin() + 3 * 50, std::uint8_t{255});
    return {"below-one-half",
            4,
            1,
            80,
            1,
            input,
            "TARVO - Warping file v1.0\nramp\n0\n1 2 2\n0\n0\n0 0 1 0 0 0 1 0\n",
            0.0,
            0.0};
}

// Width 1012 with three grid columns: a sample position is the float just below 1, where the
// upper neighbour column comes out one beyond the grid.
WarpCase UpperNeighbour() {
    const auto linear = [](std::int64_t nx, std::int64_t ny, std::int64_t& x, std::int64_t& y) {
        x = nx;
        y = ny;
    };
    const std::string text =
        "TARVO - Warping file v2.0\nedge\n0\n1 3 2\n0\n0\n" + GridText(3, 2, 1012, 2, linear);
    return {"upper-neighbour", 1012, 2, 1012, 2, Pattern(1012, 2), text, 0.0, 0.0};
}

bool Check(std::int32_t status, const char* step, const std::string& name) {
    if (status != 0) {
        std::fprintf(stderr, "%s: %s returned %d\n", name.c_str(), step, status);
    }
    return status == 0;
}

// Runs the host sequence for one case and prints a line per algorithm; false when a step fails.
bool WarpAndPrint(PluginLibrary& plugin, const WarpCase& warpCase,
                  const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / (warpCase.name + ".txt");
    std::ofstream(file, std::ios::binary) << warpCase.warpingFile;
    const qor::test::Text path = qor::test::ToText(qor::test::Utf8Text(file));
    const QORChar* paths[] = {path.c_str()};

    std::vector<std::uint8_t> input = warpCase.input;
    std::vector<std::uint8_t> output(std::size_t{3} * warpCase.pguWidth * warpCase.pguHeight);
    bool ok = Check(plugin.Init(), "Init", warpCase.name);
    ok = ok &&
         Check(plugin.SetDataUnsignedChar(QOR_TEXT("InputImage"),
                                          static_cast<std::uint32_t>(input.size()), input.data()),
               "InputImage", warpCase.name);
    ok = ok &&
         Check(plugin.SetDataUnsignedChar(QOR_TEXT("OutputImage"),
                                          static_cast<std::uint32_t>(output.size()), output.data()),
               "OutputImage", warpCase.name);
    const std::pair<const QORChar*, const std::uint32_t*> resolutions[] = {
        {QOR_TEXT("PGUHorizontalResolution"), &warpCase.pguWidth},
        {QOR_TEXT("PGUVerticalResolution"), &warpCase.pguHeight},
        {QOR_TEXT("InputImageHorizontalResolution"), &warpCase.inputWidth},
        {QOR_TEXT("InputImageVerticalResolution"), &warpCase.inputHeight}};
    for (const auto& [name, value] : resolutions) {
        ok = ok && Check(plugin.SetDataUnsignedInt(name, 1, value), "a resolution", warpCase.name);
    }
    ok = ok && Check(plugin.SetDataDouble(QOR_TEXT("DriverHeight"), 1, &warpCase.height),
                     "DriverHeight", warpCase.name);
    ok = ok && Check(plugin.SetDataDouble(QOR_TEXT("RotationMirror"), 1, &warpCase.rotation),
                     "RotationMirror", warpCase.name);
    ok = ok && Check(plugin.SetDataString(QOR_TEXT("WarpingDataPath"), 1, paths), "WarpingDataPath",
                     warpCase.name);
    for (std::int32_t algorithm : {QOR_ALGORITHM_NEAREST, QOR_ALGORITHM_BILINEAR}) {
        if (!ok) {
            break;
        }
        const std::int32_t status = plugin.Run(algorithm);
        ok = Check(status, "Run", warpCase.name);
        std::printf("%s %d status %d checksum %016llx\n", warpCase.name.c_str(), algorithm, status,
                    static_cast<unsigned long long>(Checksum(output)));
    }
    plugin.Release();
    return ok;
}

} // namespace

int main() {
    std::random_device random;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qor-warp-checksums-" + std::to_string(random()));
    std::filesystem::create_directories(folder);

    PluginLibrary plugin = qor::test::LoadPluginLibrary();
    const WarpCase barrel = Barrel();
    bool ok = true;
    for (const WarpCase& warpCase :
         {barrel, WithCrLf(barrel), Keystone(), BelowOneHalf(), UpperNeighbour()}) {
        ok = WarpAndPrint(plugin, warpCase, folder) && ok;
    }
    qor::test::UnloadPluginLibrary(plugin);

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return ok ? 0 : 1;
}
