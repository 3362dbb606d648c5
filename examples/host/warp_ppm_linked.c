/* A host linked to the plug-in at build time (QORPlugin::QORPlugin, or pkg-config's qorplugin):
 *   warp_ppm_linked WARPING_FILE INPUT.ppm OUTPUT.ppm WIDTHxHEIGHT HEIGHT_MM ROTATION_DEG
 * The system's loader finds the library when the program starts (beside it on Windows; on Linux
 * through the program's run path or LD_LIBRARY_PATH). */
#include "warp_ppm.h"

#include <stdio.h>

/* The linked functions, in the table the loader would fill. */
#define LINKED_FUNCTION(type, name) , name

int main(int argc, char** argv) {
    const QORPluginLibrary plugin = {NULL QOR_PLUGIN_FUNCTIONS(LINKED_FUNCTION)};
    if (argc != 7) {
        fprintf(stderr, "usage: warp_ppm_linked %s\n", WARP_PPM_ARGUMENTS);
        return 2;
    }
    return WarpPpmFile(&plugin, argc - 1, argv + 1);
}
