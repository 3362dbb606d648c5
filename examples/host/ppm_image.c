/*
 * Reads, creates and writes binary PPM images held in one heap block. ReadPpm and MakePpm allocate
 * the pixels, and the caller hands them back through FreePpm. When ReadPpm fails it leaves the
 * pixel pointer null, so there is nothing to free.
 */
#include "ppm_image.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

/* The next header number, after whitespace and # comments; -1 when there is none. */
static long ReadHeaderNumber(FILE* file) {
    int c = fgetc(file);
    long value = 0;
    int digits = 0;
    /* Skips any mix of blanks and comments. At the end of the file both loops stop, and the
       missing digits lead to -1. */
    while (c == '#' || isspace(c)) {
        if (c == '#') {
            while (c != '\n' && c != EOF) {
                c = fgetc(file);
            }
        }
        c = fgetc(file);
    }
    /* The bound keeps the value below 10^9, which fits a 32-bit long. A tenth digit stays unread
       in c and is no whitespace, so 1234567890 gives -1. */
    while (isdigit(c) && value < 100000000L) {
        value = 10 * value + (c - '0');
        ++digits;
        c = fgetc(file);
    }
    /* One whitespace byte ends the number; after the last one the pixels start. */
    return digits > 0 && isspace(c) ? value : -1;
}

int ReadPpm(const char* path, PpmImage* image) {
    FILE* file = fopen(path, "rb");
    long width;
    long height;
    long maximum;
    size_t size;
    image->pixels = NULL;
    if (file == NULL) {
        fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    if (fgetc(file) != 'P' || fgetc(file) != '6') {
        fprintf(stderr, "%s is no binary PPM (P6) file\n", path);
        fclose(file);
        return 1;
    }
    width = ReadHeaderNumber(file);
    height = ReadHeaderNumber(file);
    maximum = ReadHeaderNumber(file);
    if (width <= 0 || height <= 0 || maximum != 255 || width * height > 0x55555555L) {
        fprintf(stderr, "%s: expected a P6 header with a size and 255 as the maximum\n", path);
        fclose(file);
        return 1;
    }
    size = 3u * (size_t)width * (size_t)height;
    image->width = (uint32_t)width;
    image->height = (uint32_t)height;
    image->pixels = (uint8_t*)malloc(size);
    /* A failed allocation skips the read, and FreePpm accepts the null pointer. */
    if (image->pixels == NULL || fread(image->pixels, 1, size, file) != size) {
        fprintf(stderr, "%s: the pixels are missing or too many for memory\n", path);
        FreePpm(image);
        fclose(file);
        return 1;
    }
    fclose(file);
    return 0;
}

int MakePpm(uint32_t width, uint32_t height, PpmImage* image) {
    image->width = width;
    image->height = height;
    image->pixels = (uint8_t*)calloc(3u * (size_t)width * (size_t)height, 1);
    return image->pixels == NULL;
}

int WritePpm(const char* path, const PpmImage* image) {
    const size_t size = 3u * (size_t)image->width * (size_t)image->height;
    FILE* file = fopen(path, "rb");
    int failed;
    if (file != NULL) {
        fclose(file);
        fprintf(stderr, "%s exists already: name another output file\n", path);
        return 1;
    }
    file = fopen(path, "wb");
    if (file == NULL) {
        fprintf(stderr, "cannot create %s\n", path);
        return 1;
    }
    /* Exactly one newline follows 255, because the pixels start at the very next byte. */
    failed = fprintf(file, "P6\n%lu %lu\n255\n", (unsigned long)image->width,
                     (unsigned long)image->height) < 0 ||
             fwrite(image->pixels, 1, size, file) != size;
    /* fclose comes first in the expression so that it runs even after a failed write; buffered
       bytes may fail only at this point. */
    failed = fclose(file) != 0 || failed;
    if (failed) {
        fprintf(stderr, "cannot write %s\n", path);
        /* A partial file left behind would also make the next attempt stop at the check for an
           existing file. */
        remove(path);
    }
    return failed;
}

void FreePpm(PpmImage* image) {
    free(image->pixels);
    image->pixels = NULL;
}
