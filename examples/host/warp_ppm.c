/*
 * Warps one PPM file through the plug-in's function table. WarpPpmFile checks the arguments,
 * converts the warping file's path to the plug-in's text type, loads the input and makes an empty
 * output image. Warp then passes both to the plug-in and runs it, and the output is written only
 * when the status is 0. The result is 2 for unusable arguments, 1 for a later failure and 0 for
 * success.
 */
#include "warp_ppm.h"

#include "ppm_image.h"

#include <stdio.h>
#include <stdlib.h>

/* The plug-in's message for status, as UTF-8 in message. */
static void DescribeStatus(const QORPluginLibrary* plugin, int32_t status, char* message,
                           size_t size) {
    const QORChar* text = NULL;
    /* Leaves a valid empty string when the plug-in has no description for the status. */
    message[0] = 0;
    if (plugin->GetErrorDescription(status, &text) == 0 && text != NULL) {
        QORTextToUtf8(text, QOR_NUL_TERMINATED, message, size);
    }
}

/* Hands the images, the resolutions, the section's values and the warping file to the plug-in,
 * then runs the warp. Returns the first status that is not 0, with its message (asked before
 * Release, which empties the catalogue), or 0. */
static int32_t Warp(const QORPluginLibrary* plugin, PpmImage* input, PpmImage* output,
                    double heightMm, double rotationDeg, const QORChar* warpingFile, char* message,
                    size_t size) {
    /* Each step runs only while status is 0, so the first failure is kept and the rest are
       skipped. A new value has to be set before Run in the same way. */
    int32_t status = plugin->Init();
    if (status == 0)
        status = plugin->SetDataUnsignedChar(QOR_TEXT("InputImage"),
                                             3 * input->width * input->height, input->pixels);
    if (status == 0)
        status = plugin->SetDataUnsignedChar(QOR_TEXT("OutputImage"),
                                             3 * output->width * output->height, output->pixels);
    /* Single values are passed as arrays of length 1. */
    if (status == 0)
        status = plugin->SetDataUnsignedInt(QOR_TEXT("InputImageHorizontalResolution"), 1,
                                            &input->width);
    if (status == 0)
        status =
            plugin->SetDataUnsignedInt(QOR_TEXT("InputImageVerticalResolution"), 1, &input->height);
    if (status == 0)
        status = plugin->SetDataUnsignedInt(QOR_TEXT("PGUHorizontalResolution"), 1, &output->width);
    if (status == 0)
        status = plugin->SetDataUnsignedInt(QOR_TEXT("PGUVerticalResolution"), 1, &output->height);
    if (status == 0)
        status = plugin->SetDataDouble(QOR_TEXT("DriverHeight"), 1, &heightMm);
    if (status == 0)
        status = plugin->SetDataDouble(QOR_TEXT("RotationMirror"), 1, &rotationDeg);
    /* The plug-in loads the warping file at once. */
    if (status == 0)
        status = plugin->SetDataString(QOR_TEXT("WarpingDataPath"), 1, &warpingFile);
    if (status == 0)
        status = plugin->Run(QOR_ALGORITHM_NEAREST);
    if (status != 0)
        DescribeStatus(plugin, status, message, size);
    /* Reached on every path, also when Init itself has failed. */
    plugin->Release();
    return status;
}

/* A decimal number that is the whole argument. */
static int ParseNumber(const char* argument, double* value) {
    char* end = NULL;
    *value = strtod(argument, &end);
    /* The first test rejects text without a number, the second anything after it: "12mm" stops at
       the m. */
    return end != argument && *end == 0;
}

/* WIDTHxHEIGHT, both sides from 1 to 2^21. */
static int ParseSize(const char* argument, uint32_t* width, uint32_t* height) {
    unsigned long w = 0;
    unsigned long h = 0;
    char separator = 0;
    char rest = 0;
    /* The fourth conversion is there to catch trailing text: "1920x1080" gives 3, "1920x1080p"
       gives 4 and "1920x" only 2. The outputs are set only after all checks pass. */
    if (sscanf(argument, "%lu%c%lu%c", &w, &separator, &h, &rest) != 3 || separator != 'x' ||
        w == 0 || h == 0 || w > QOR_MAX_PGU_SIDE || h > QOR_MAX_PGU_SIDE) {
        return 0;
    }
    *width = (uint32_t)w;
    *height = (uint32_t)h;
    return 1;
}

int WarpPpmFile(const QORPluginLibrary* plugin, int argumentCount, char** arguments) {
    uint32_t width = 0;
    uint32_t height = 0;
    double heightMm = 0;
    double rotationDeg = 0;
    QORChar* warpingFile;
    size_t length;
    PpmImage input;
    PpmImage output;
    int32_t status;
    int result = 1;
    /* The order is warping file, input image, output image, size, height and rotation. The count
       is tested first, so no missing argument is read. */
    if (argumentCount != 6 || !ParseSize(arguments[3], &width, &height) ||
        !ParseNumber(arguments[4], &heightMm) || !ParseNumber(arguments[5], &rotationDeg)) {
        fprintf(stderr, "expected the arguments %s\n", WARP_PPM_ARGUMENTS);
        return 2;
    }
    /* With no buffer the call only measures. The length leaves out the terminator, hence the extra
       element in the allocation and in the second call. */
    length = QORUtf8ToText(arguments[0], QOR_NUL_TERMINATED, NULL, 0);
    if (length == QOR_INVALID_TEXT) {
        fprintf(stderr, "the warping file's path is no UTF-8 text\n");
        return 2;
    }
    warpingFile = (QORChar*)malloc((length + 1) * sizeof(QORChar));
    /* If the allocation fails, ReadPpm is not called; if ReadPpm fails, it has released its own
       pixels. In both cases only the path is left to free. */
    if (warpingFile == NULL || ReadPpm(arguments[1], &input) != 0) {
        free(warpingFile);
        return 1;
    }
    QORUtf8ToText(arguments[0], QOR_NUL_TERMINATED, warpingFile, length + 1);
    if (MakePpm(width, height, &output) != 0) {
        fprintf(stderr, "no memory for a %lu x %lu image\n", (unsigned long)width,
                (unsigned long)height);
    } else {
        /* Filled by Warp only when the status is not 0, which is also the only case in which it is
           read. */
        char message[256];
        status = Warp(plugin, &input, &output, heightMm, rotationDeg, warpingFile, message,
                      sizeof message);
        if (status != 0) {
            fprintf(stderr, "the warp failed: %s (status %ld)\n", message, (long)status);
        } else {
            /* result starts as 1, so success is reported only if the output file was written. */
            result = WritePpm(arguments[2], &output);
        }
        FreePpm(&output);
    }
    FreePpm(&input);
    free(warpingFile);
    return result;
}
