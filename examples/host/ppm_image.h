/* Binary PPM (P6) images with 8-bit samples: RGB, 3 bytes a pixel, top row first, the layout the
 * plug-in takes and gives. */
#ifndef PPM_IMAGE_H
#define PPM_IMAGE_H

#include <stdint.h>

typedef struct PpmImage {
    uint32_t width;
    uint32_t height;
    uint8_t* pixels; /* 3 * width * height bytes, owned by the image */
} PpmImage;

/* Reads a P6 file with a maximum sample value of 255. Returns 0, or prints why not and returns 1.
 */
int ReadPpm(const char* path, PpmImage* image);

/* A black image of width x height pixels. Returns 0, or 1 when memory runs out. */
int MakePpm(uint32_t width, uint32_t height, PpmImage* image);

/* Writes a P6 file; refuses to replace a file that exists. Returns 0, or prints why not and
 * returns 1. */
int WritePpm(const char* path, const PpmImage* image);

void FreePpm(PpmImage* image);

#endif
