/* What both example hosts do, through the plug-in's thirteen functions however they were found:
 * warp a PPM image through the section of a warping file nearest to a driver height and a mirror
 * rotation, with "Nearest", into a PPM image of the PGU's size. */
#ifndef WARP_PPM_H
#define WARP_PPM_H

#include "QORPluginLoader.h"

/* The six arguments after the program's own:
 *   WARPING_FILE INPUT.ppm OUTPUT.ppm WIDTHxHEIGHT HEIGHT_MM ROTATION_DEG
 * Returns the program's exit status: 0, 1 when the warp failed (the plug-in's message is printed),
 * 2 for malformed arguments. */
int WarpPpmFile(const QORPluginLibrary* plugin, int argumentCount, char** arguments);

/* The line that names the arguments, for a usage message. */
#define WARP_PPM_ARGUMENTS "WARPING_FILE INPUT.ppm OUTPUT.ppm WIDTHxHEIGHT HEIGHT_MM ROTATION_DEG"

#endif
