// A host linked against the import library QORPlugin.lib, as a Windows application may be instead
// of looking the functions up: the loader resolves all thirteen by name when the program starts.
#include "QORPlugin.h"

#include <cstdio>
#include <cwchar>

int main() {
    const QORChar* type = nullptr;
    const QORChar* algorithm = nullptr;
    int32_t count = 0;
    const double height = 1.0;
    const bool ok =
        GetPluginType(&type) == 0 && std::wcscmp(type, L"QOR") == 0 && GetAlgoNumber(&count) == 0 &&
        count == 2 && GetAlgoDescription(1, &algorithm) == 0 &&
        std::wcscmp(algorithm, L"Bilinear") == 0 &&
        SetDataDouble(L"DriverHeight", 1, &height) == QOR_STATUS_NOT_INITIALIZED && Init() == 0 &&
        SetDataDouble(L"DriverHeight", 1, &height) == 0 && Release() == 0;
    std::puts(ok ? "the import library's functions answer" : "a function answered wrongly");
    return ok ? 0 : 1;
}
