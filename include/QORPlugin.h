/*
 * QORPlugin.h: the interface of the QOR warping plug-in.
 *
 * The plug-in pre-distorts an image for a head-up display. The host loads the library, sets named
 * parameters (the input and output images, their resolutions, the driver's eye height, the mirror
 * rotation and the path of a warping file), then calls Run. The plug-in picks the warping-file
 * section nearest to the height and rotation and forward-splats the input image through that
 * section's grid into the output image, whose size is the resolution of the picture generation unit
 * (PGU). The output is reproducible bit for bit on every machine and build.
 *
 * Every function returns a status: QOR_STATUS_OK (0) for success, otherwise one of the QOR_STATUS_
 * codes below. No function throws, none starts a thread or takes a lock; the host calls them from
 * one thread at a time. Out-parameters are written only on QOR_STATUS_OK; a null out-pointer is
 * refused with QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA and nothing is written.
 *
 * Buffers. The plug-in copies nothing: it keeps the host's pointers and reads or writes through
 * them during Run, so the host keeps every buffer valid and in place until then. InputImage must
 * hold 3 x InputImageHorizontalResolution x InputImageVerticalResolution bytes (RGB, rows without
 * padding), OutputImage 3 x PGUHorizontalResolution x PGUVerticalResolution bytes, all of which Run
 * writes. The counts given to the setters are recorded but not checked against the resolutions:
 * a buffer smaller than its resolutions say is read or written beyond its end.
 *
 * Typical host sequence:
 *   Init();
 *   SetDataUnsignedChar(QOR_TEXT("InputImage"), 3 * wi * hi, input);
 *   SetDataUnsignedChar(QOR_TEXT("OutputImage"), 3 * w * h, output);
 *   SetDataUnsignedInt(QOR_TEXT("InputImageHorizontalResolution"), 1, &wi);  (and the other three)
 *   SetDataDouble(QOR_TEXT("DriverHeight"), 1, &heightMm);
 *   SetDataDouble(QOR_TEXT("RotationMirror"), 1, &rotationDeg);
 *   SetDataString(QOR_TEXT("WarpingDataPath"), 1, &path);   (loads the file at once)
 *   Run(QOR_ALGORITHM_NEAREST);
 *   Release();
 */
#ifndef QORPLUGIN_H
#define QORPLUGIN_H

#include <stdint.h>

#ifdef _WIN32
#include <wchar.h>
/* Text of the interface: NUL-terminated UTF-16 code units. */
typedef wchar_t QORChar;
#define QOR_TEXT(literal) L##literal
#ifdef QORPLUGIN_BUILD
#define QOR_API __declspec(dllexport)
#else
#define QOR_API __declspec(dllimport)
#endif
#else
#ifndef __cplusplus
#include <uchar.h>
#endif
typedef char16_t QORChar;
#define QOR_TEXT(literal) u##literal
#ifdef QORPLUGIN_BUILD
#define QOR_API __attribute__((visibility("default")))
#else
#define QOR_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses. The message of each is what GetErrorDescription answers. */
#define QOR_STATUS_OK 0
#define QOR_STATUS_OPENCL_ERROR 1                   /* never returned; "CL_UNKNOWN_ERROR" */
#define QOR_STATUS_NO_ALGORITHM_DEFINED 2           /* "No algorithm defined" */
#define QOR_STATUS_ALGO_INDEX_OUT_OF_BOUNDS 3       /* "Algo index out of bounds" */
#define QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA 4     /* "Empty or inconsistent data" */
#define QOR_STATUS_SECTION_INDEX_OUT_OF_BOUNDS 5    /* "Section index out of bounds" */
#define QOR_STATUS_UNKNOWN_PARAMETER 6              /* "Unknown parameter" */
#define QOR_STATUS_CANNOT_LOAD_KERNEL_FILE 7        /* never returned */
#define QOR_STATUS_PLUGIN_PATH_VARIABLE_NOT_FOUND 8 /* never returned */
#define QOR_STATUS_CANNOT_LOAD_WARPING_FILE 9       /* "Cannot load warping file" */
#define QOR_STATUS_UNKNOWN_WARPING_FILE_VERSION 10  /* "Unknown warping file version" */
#define QOR_STATUS_MISSING_INPUT_PARAMETERS 11      /* "Missing one or several input parameters" */
#define QOR_STATUS_HEIGHT_ROTATION_MISMATCH 12      /* height and rotation pick other sections */
#define QOR_STATUS_CPU_ALLOCATION_ERROR 13          /* "Error allocating on CPU" */
#define QOR_STATUS_NOT_INITIALIZED 14               /* "Plugin is not initialized. ..." */
#define QOR_STATUS_WARP_ALLOCATION_ERROR 15         /* the warp's working memory */
#define QOR_STATUS_UNKNOWN_ERROR 16                 /* "Unknown error" */

/* Limits of what Run warps (QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA beyond them). */
#define QOR_MAX_PGU_SIDE 2097152u       /* 2^21: the largest PGU width and height */
#define QOR_MAX_IMAGE_BYTES 4294967295u /* 2^32 - 1: the most bytes (3 x W x H) of an image */
#define QOR_MIN_GRID_SIDE 2u            /* the fewest columns and rows of a grid */

/* Algorithm indices for Run and GetAlgoDescription. "Nearest": each output channel averages its
 * first five samples; "Bilinear": each output channel averages all its samples. */
#define QOR_ALGORITHM_NEAREST 0
#define QOR_ALGORITHM_BILINEAR 1

/* Lifecycle. Init builds the parameter tables and catalogues and marks the plug-in initialised;
 * a second Init changes nothing. When memory runs out while Init creates or builds the plug-in's
 * state it returns QOR_STATUS_UNKNOWN_ERROR and the plug-in stays uninitialised. Should the state
 * not have been created when the library was loaded, every function answers as after Release until
 * an Init succeeds. Release empties tables, catalogues and the loaded warping data, drops what Run
 * keeps for a frame sequence and marks the plug-in uninitialised. Both return QOR_STATUS_OK
 * otherwise, in every state. */
QOR_API int32_t Init(void);
QOR_API int32_t Release(void);

/* Identity: "QOR", "{ca92bc78-a617-420b-8367-e01c8f82cf9f}" and "QOR Warping Plugin". The texts are
 * constants of the library, valid while it is loaded. QOR_STATUS_OK, or
 * QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA for a null out-pointer. */
QOR_API int32_t GetPluginType(const QORChar** type);
QOR_API int32_t GetPluginGUID(const QORChar** guid);
QOR_API int32_t GetPluginDescription(const QORChar** description);

/* Algorithm catalogue: 2 algorithms, "Nearest" (0) and "Bilinear" (1). GetAlgoNumber returns
 * QOR_STATUS_NO_ALGORITHM_DEFINED while the catalogue is empty (after Release); GetAlgoDescription
 * returns QOR_STATUS_ALGO_INDEX_OUT_OF_BOUNDS for an index not below the number of algorithms. A
 * name pointer stays valid until the next Release. */
QOR_API int32_t GetAlgoNumber(int32_t* count);
QOR_API int32_t GetAlgoDescription(uint32_t index, const QORChar** name);

/* The message of a status. Always QOR_STATUS_OK; writes nothing for code 0. Codes 2 to 16 get the
 * plug-in's messages; 1, negative codes and codes above 16 get the symbolic names of OpenCL status
 * codes ("CL_UNKNOWN_ERROR" for any not listed). While the catalogue is empty (after Release) every
 * code is named that way. A message pointer stays valid until the next Release. */
QOR_API int32_t GetErrorDescription(int32_t code, const QORChar** description);

/* Setters: record the host's pointer and count under a parameter name; nothing is copied, so the
 * host keeps the data valid until Run. Statuses in the order tested: QOR_STATUS_NOT_INITIALIZED
 * before Init or after Release, QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA for a count of 0 or a null
 * pointer, QOR_STATUS_UNKNOWN_PARAMETER (and the console line "ERROR unknown parameter as input")
 * for a name not in the setter's own table. The count is not compared with what the name needs.
 *   SetDataDouble:       DriverHeight, RotationMirror (element 0 is used).
 *   SetDataUnsignedInt:  InputImageHorizontalResolution, InputImageVerticalResolution,
 *                        PGUHorizontalResolution, PGUVerticalResolution (element 0 is used).
 *   SetDataUnsignedChar: InputImage (read), OutputImage (written by Run); sizes under Buffers.
 *   SetDataString:       WarpingDataPath: element 0 is the path (UTF-16; one with an unpaired
 *                        surrogate names no file); the file is loaded at once and the load's
 *                        status returned: QOR_STATUS_CANNOT_LOAD_WARPING_FILE when it cannot be
 *                        opened or is malformed or truncated (the data loaded before stays),
 *                        QOR_STATUS_UNKNOWN_WARPING_FILE_VERSION when its first line is no known
 *                        header (no sections remain loaded), QOR_STATUS_CPU_ALLOCATION_ERROR when
 *                        memory runs out. */
QOR_API int32_t SetDataDouble(const QORChar* name, uint32_t count, const double* data);
QOR_API int32_t SetDataUnsignedInt(const QORChar* name, uint32_t count, const uint32_t* data);
QOR_API int32_t SetDataUnsignedChar(const QORChar* name, uint32_t count, uint8_t* data);
QOR_API int32_t SetDataString(const QORChar* name, uint32_t count, const QORChar* const* data);

/* Warps the input image into the output image with algorithm 0 or 1. Statuses in the order tested:
 * QOR_STATUS_MISSING_INPUT_PARAMETERS or QOR_STATUS_HEIGHT_ROTATION_MISMATCH from the section
 * selection (neither DriverHeight nor RotationMirror set; the two pick different sections), each
 * also printed as "ERROR <status> at <source> line 817 "; QOR_STATUS_ALGO_INDEX_OUT_OF_BOUNDS for
 * another algorithm index; QOR_STATUS_MISSING_INPUT_PARAMETERS when one of the six image
 * parameters is not set; QOR_STATUS_SECTION_INDEX_OUT_OF_BOUNDS when the selected section is not
 * loaded; QOR_STATUS_EMPTY_OR_INCONSISTENT_DATA for resolutions beyond the limits above (a PGU side
 * above QOR_MAX_PGU_SIDE, 3 x width x height of either image above QOR_MAX_IMAGE_BYTES, an empty
 * input with a non-empty PGU) or a grid with fewer than QOR_MIN_GRID_SIDE columns or rows;
 * QOR_STATUS_WARP_ALLOCATION_ERROR when the warp's working memory cannot be allocated. On any
 * failure the output image is left untouched.
 *
 * Frame sequences. Which input pixels reach which output pixel, and how many times, depends on the
 * selected section of the loaded warping file, the four resolutions and the algorithm alone, never
 * on the pixel values. When a Run finds these as the Run before it found them (the resolutions are
 * read from the host's memory at every Run, changed through a setter or not), it records that
 * geometry, at most 24 bytes per PGU pixel, which takes longer than a first Run; it and every
 * later Run with the same key then warp by gathering input pixels alone, a fraction of a first
 * Run. The input pixels and the buffers may change between Runs. The record goes when the key
 * changes, at every SetDataString of WarpingDataPath whatever its status, at Release and when the
 * library is unloaded; a host that warps once keeps nothing after its Run but that key. Where the
 * geometry does not fit that size or memory cannot be had, Run warps as the first Run of a sequence
 * does. Output bytes and statuses are the same either way. */
QOR_API int32_t Run(int32_t algorithm);

/* Function pointer types, for hosts that look the functions up at run time. */
typedef int32_t (*QOR_InitFunction)(void);
typedef int32_t (*QOR_ReleaseFunction)(void);
typedef int32_t (*QOR_GetTextFunction)(const QORChar**);
typedef int32_t (*QOR_GetAlgoNumberFunction)(int32_t*);
typedef int32_t (*QOR_GetAlgoDescriptionFunction)(uint32_t, const QORChar**);
typedef int32_t (*QOR_GetErrorDescriptionFunction)(int32_t, const QORChar**);
typedef int32_t (*QOR_SetDataDoubleFunction)(const QORChar*, uint32_t, const double*);
typedef int32_t (*QOR_SetDataUnsignedIntFunction)(const QORChar*, uint32_t, const uint32_t*);
typedef int32_t (*QOR_SetDataUnsignedCharFunction)(const QORChar*, uint32_t, uint8_t*);
typedef int32_t (*QOR_SetDataStringFunction)(const QORChar*, uint32_t, const QORChar* const*);
typedef int32_t (*QOR_RunFunction)(int32_t);

#ifdef __cplusplus
}
#endif

#endif /* QORPLUGIN_H */
