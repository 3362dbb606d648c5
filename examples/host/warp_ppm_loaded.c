/* A host that loads the plug-in at run time (dlopen, LoadLibraryW) from a path it is given, as a
 * host application loads its plug-ins; it needs the headers only (QORPlugin::Headers):
 *   warp_ppm_loaded PLUGIN WARPING_FILE INPUT.ppm OUTPUT.ppm WIDTHxHEIGHT HEIGHT_MM ROTATION_DEG */
#include "warp_ppm.h"

#include <stdio.h>

int main(int argc, char** argv) {
    QORPluginLibrary plugin;
    char reason[512];
    int result;
    if (argc != 8) {
        fprintf(stderr, "usage: warp_ppm_loaded PLUGIN %s\n", WARP_PPM_ARGUMENTS);
        return 2;
    }
    if (QORLoadPlugin(argv[1], &plugin, reason, sizeof reason) != QOR_LOADER_OK) {
        fprintf(stderr, "cannot load the plug-in %s: %s\n", argv[1], reason);
        return 1;
    }
    result = WarpPpmFile(&plugin, argc - 2, argv + 2);
    QORUnloadPlugin(&plugin);
    return result;
}
