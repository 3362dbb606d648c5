/*
 * QORPluginLoader.h: loading the QOR warping plug-in at run time, for hosts in C or C++.
 *
 * Header only: every function is static and inline, so a host includes this file (or copies it
 * beside QORPlugin.h) and links nothing more than the system's loader library (-ldl on older
 * POSIX systems; kernel32 on Windows).
 *
 *   QORPluginLibrary plugin;
 *   char reason[512];
 *   if (QORLoadPlugin("/opt/qor/lib/libQORPlugin.so", &plugin, reason, sizeof reason) != 0) {
 *       fprintf(stderr, "cannot load the plug-in: %s\n", reason);
 *   } else {
 *       plugin.Init();
 *       ...
 *       plugin.Release();
 *       QORUnloadPlugin(&plugin);
 *   }
 *
 * The interface's text (QORChar) is UTF-16. QORUtf8ToText and QORTextToUtf8 convert between it and
 * UTF-8 over all of Unicode. Both refuse what is no valid text rather than guess: bytes that are no
 * well-formed UTF-8 (stray continuation bytes, truncated or overlong sequences, encoded surrogates,
 * code points above U+10FFFF) and UTF-16 with an unpaired surrogate. The plug-in itself converts a
 * warping-file path with QORTextToUtf8 on systems other than Windows, and refuses a path it rejects
 * with QOR_STATUS_CANNOT_LOAD_WARPING_FILE.
 *
 * The loader takes no lock and keeps no state; the host calls it from one thread at a time, as it
 * calls the plug-in.
 */
#ifndef QORPLUGINLOADER_H
#define QORPLUGINLOADER_H

#include "QORPlugin.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#define QOR_LOADER_DEFINED_NOMINMAX
#endif
#include <windows.h>
#ifdef QOR_LOADER_DEFINED_NOMINMAX
#undef NOMINMAX
#undef QOR_LOADER_DEFINED_NOMINMAX
#endif
#else
#include <dlfcn.h>
#endif

#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#define QOR_LOADER_FUNCTION static inline
#elif defined(__GNUC__)
#define QOR_LOADER_FUNCTION static __inline__
#elif defined(_MSC_VER)
#define QOR_LOADER_FUNCTION static __inline
#else
#define QOR_LOADER_FUNCTION static
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The thirteen exports: type of the function pointer, name of the export. */
#define QOR_PLUGIN_FUNCTIONS(FUNCTION)                                                             \
    FUNCTION(QOR_InitFunction, Init)                                                               \
    FUNCTION(QOR_ReleaseFunction, Release)                                                         \
    FUNCTION(QOR_GetTextFunction, GetPluginType)                                                   \
    FUNCTION(QOR_GetTextFunction, GetPluginGUID)                                                   \
    FUNCTION(QOR_GetTextFunction, GetPluginDescription)                                            \
    FUNCTION(QOR_GetAlgoNumberFunction, GetAlgoNumber)                                             \
    FUNCTION(QOR_GetAlgoDescriptionFunction, GetAlgoDescription)                                   \
    FUNCTION(QOR_GetErrorDescriptionFunction, GetErrorDescription)                                 \
    FUNCTION(QOR_SetDataDoubleFunction, SetDataDouble)                                             \
    FUNCTION(QOR_SetDataUnsignedIntFunction, SetDataUnsignedInt)                                   \
    FUNCTION(QOR_SetDataUnsignedCharFunction, SetDataUnsignedChar)                                 \
    FUNCTION(QOR_SetDataStringFunction, SetDataString)                                             \
    FUNCTION(QOR_RunFunction, Run)

#define QOR_PLUGIN_FUNCTION_MEMBER(type, name) type name;

/* A loaded plug-in: the system's handle of the library and its thirteen exports, called through
 * the members of the same names (plugin.Run(QOR_ALGORITHM_NEAREST)). All null when not loaded. */
typedef struct QORPluginLibrary {
    void* handle;
    QOR_PLUGIN_FUNCTIONS(QOR_PLUGIN_FUNCTION_MEMBER)
} QORPluginLibrary;

#undef QOR_PLUGIN_FUNCTION_MEMBER

/* Outcomes of QORLoadPlugin. */
#define QOR_LOADER_OK 0
#define QOR_LOADER_CANNOT_OPEN 1      /* the system could not load the library: its reason */
#define QOR_LOADER_MISSING_FUNCTION 2 /* the library lacks an export: the reason is its name */

/* QORUtf8ToText and QORTextToUtf8: the length that means "up to the terminating NUL", and the
 * answer for what is no valid text. */
#define QOR_NUL_TERMINATED ((size_t)-1)
#define QOR_INVALID_TEXT ((size_t)-1)

/* Reads the UTF-8 character at the start of utf8, from the available bytes (up to the NUL for
 * QOR_NUL_TERMINATED; at least 1). Returns its length in bytes, 1 to 4, with its code point in
 * *codePoint, or 0 when the bytes there are no well-formed UTF-8 character (then *codePoint is
 * left as it is). */
QOR_LOADER_FUNCTION size_t QORReadUtf8Character(const char* utf8, size_t available,
                                                unsigned long* codePoint) {
    const unsigned char* bytes = (const unsigned char*)utf8;
    const unsigned int lead = bytes[0];
    const size_t sequence = lead < 0x80u                    ? 1
                            : lead >= 0xC0u && lead < 0xE0u ? 2
                            : lead >= 0xE0u && lead < 0xF0u ? 3
                            : lead >= 0xF0u && lead < 0xF8u ? 4
                                                            : 0;
    unsigned long code = sequence == 1   ? lead
                         : sequence == 2 ? (lead & 0x1Fu)
                         : sequence == 3 ? (lead & 0x0Fu)
                                         : (lead & 0x07u);
    size_t k;
    if (sequence == 0) {
        return 0;
    }
    for (k = 1; k < sequence; ++k) {
        const unsigned int next = available == QOR_NUL_TERMINATED || k < available
                                      ? bytes[k]
                                      : 0u; /* past the end: no continuation byte */
        if ((next & 0xC0u) != 0x80u) {
            return 0;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    /* Overlong forms, surrogates and code points beyond Unicode are no valid UTF-8. */
    if ((sequence == 2 && code < 0x80u) || (sequence == 3 && code < 0x800u) ||
        (sequence == 4 && code < 0x10000ul) || (code >= 0xD800u && code <= 0xDFFFu) ||
        code > 0x10FFFFul) {
        return 0;
    }
    *codePoint = code;
    return sequence;
}

/* Converts UTF-8 to the interface's text. Reads length bytes, or up to the NUL for
 * QOR_NUL_TERMINATED. Returns the number of code units of the whole text, without the NUL, or
 * QOR_INVALID_TEXT for bytes that are no valid UTF-8. Writes to text only when capacity is not 0:
 * as many whole characters as fit in capacity - 1 code units, then a NUL (a lone NUL for invalid
 * bytes). A host measures with capacity 0 and converts into a buffer of the answer + 1. */
QOR_LOADER_FUNCTION size_t QORUtf8ToText(const char* utf8, size_t length, QORChar* text,
                                         size_t capacity) {
    const unsigned char* bytes = (const unsigned char*)utf8;
    size_t in = 0;
    size_t needed = 0;
    size_t written = 0;
    int full = capacity == 0;
    while (length == QOR_NUL_TERMINATED ? bytes[in] != 0 : in < length) {
        unsigned long code = 0;
        const size_t sequence = QORReadUtf8Character(
            utf8 + in, length == QOR_NUL_TERMINATED ? QOR_NUL_TERMINATED : length - in, &code);
        size_t units;
        if (sequence == 0) {
            if (capacity != 0) {
                text[0] = 0;
            }
            return QOR_INVALID_TEXT;
        }
        in += sequence;
        units = code >= 0x10000ul ? 2 : 1;
        needed += units;
        if (!full && written + units < capacity) {
            if (units == 2) {
                text[written++] = (QORChar)(0xD800u + ((code - 0x10000ul) >> 10));
                text[written++] = (QORChar)(0xDC00u + ((code - 0x10000ul) & 0x3FFu));
            } else {
                text[written++] = (QORChar)code;
            }
        } else {
            full = 1;
        }
    }
    if (capacity != 0) {
        text[written] = 0;
    }
    return needed;
}

/* Converts the interface's text to UTF-8. Reads length code units, or up to the NUL for
 * QOR_NUL_TERMINATED. Returns the number of bytes of the whole text, without the NUL, or
 * QOR_INVALID_TEXT for text with an unpaired surrogate. Writes to utf8 only when capacity is not
 * 0: as many whole characters as fit in capacity - 1 bytes, then a NUL (a lone NUL for invalid
 * text). */
QOR_LOADER_FUNCTION size_t QORTextToUtf8(const QORChar* text, size_t length, char* utf8,
                                         size_t capacity) {
    size_t in = 0;
    size_t needed = 0;
    size_t written = 0;
    int full = capacity == 0;
    while (length == QOR_NUL_TERMINATED ? text[in] != 0 : in < length) {
        unsigned long code = (unsigned long)(text[in] & 0xFFFFu);
        size_t units = 1;
        size_t bytes;
        if (code >= 0xD800u && code <= 0xDBFFu) {
            const unsigned long low = length == QOR_NUL_TERMINATED || in + 1 < length
                                          ? (unsigned long)(text[in + 1] & 0xFFFFu)
                                          : 0u; /* past the end: no low surrogate */
            if (low < 0xDC00u || low > 0xDFFFu) {
                code = 0xD800u; /* unpaired */
            } else {
                code = 0x10000ul + ((code - 0xD800u) << 10) + (low - 0xDC00u);
                units = 2;
            }
        }
        if (code >= 0xD800u && code <= 0xDFFFu) {
            if (capacity != 0) {
                utf8[0] = 0;
            }
            return QOR_INVALID_TEXT;
        }
        in += units;
        bytes = code < 0x80u ? 1 : code < 0x800u ? 2 : code < 0x10000ul ? 3 : 4;
        needed += bytes;
        if (!full && written + bytes < capacity) {
            if (bytes == 1) {
                utf8[written++] = (char)code;
            } else {
                size_t k;
                const unsigned int leadMarks[5] = {0u, 0u, 0xC0u, 0xE0u, 0xF0u};
                utf8[written] = (char)(leadMarks[bytes] | (code >> (6 * (bytes - 1))));
                for (k = 1; k < bytes; ++k) {
                    utf8[written + k] = (char)(0x80u | ((code >> (6 * (bytes - 1 - k))) & 0x3Fu));
                }
                written += bytes;
            }
        } else {
            full = 1;
        }
    }
    if (capacity != 0) {
        utf8[written] = 0;
    }
    return needed;
}

/* Copies a message into the host's reason buffer, cut to fit before a whole UTF-8 character. */
QOR_LOADER_FUNCTION void QORLoaderReason(char* reason, size_t reasonSize, const char* message) {
    size_t length;
    if (reason == NULL || reasonSize == 0) {
        return;
    }
    length = strlen(message);
    if (length >= reasonSize) {
        length = reasonSize - 1;
        /* A cut inside a character drops its leading bytes too (continuation bytes are 10xxxxxx). */
        while (length > 0 && ((unsigned char)message[length] & 0xC0) == 0x80) {
            --length;
        }
    }
    memcpy(reason, message, length);
    reason[length] = 0;
}

/* Unloads the library and makes every member of the plug-in null. A plug-in that is not loaded
 * (all null) is left as it is. The host calls Release first if it called Init. */
QOR_LOADER_FUNCTION void QORUnloadPlugin(QORPluginLibrary* plugin) {
    if (plugin->handle != NULL) {
#ifdef _WIN32
        FreeLibrary((HMODULE)plugin->handle);
#else
        dlclose(plugin->handle);
#endif
    }
    memset(plugin, 0, sizeof *plugin);
}

#ifdef _WIN32
/* The system's message for a Windows error code, then "(system error N)". */
QOR_LOADER_FUNCTION void QORLoaderSystemReason(DWORD error, char* reason, size_t reasonSize) {
    wchar_t message[256];
    char text[800];
    char digits[12];
    size_t used = 0;
    size_t count = 0;
    unsigned long value = (unsigned long)error;
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0,
                       message, (DWORD)(sizeof message / sizeof message[0]), NULL);
    /* The message ends with a full stop and a line break. */
    while (length > 0 && (message[length - 1] == L'\r' || message[length - 1] == L'\n' ||
                          message[length - 1] == L' ' || message[length - 1] == L'.')) {
        --length;
    }
    if (length != 0) {
        used = QORTextToUtf8(message, length, text, 700);
        used = used == QOR_INVALID_TEXT ? 0 : strlen(text);
    }
    /* The number appended by hand: C90 has no snprintf, and MSVC warns on sprintf in a host. */
    memcpy(text + used, used != 0 ? " (system error " : "system error ", used != 0 ? 15 : 13);
    used += used != 0 ? 15 : 13;
    do {
        digits[count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        text[used++] = digits[--count];
    }
    if (length != 0) {
        text[used++] = ')';
    }
    text[used] = 0;
    QORLoaderReason(reason, reasonSize, text);
}

typedef FARPROC QORLoaderAddress;
#define QOR_LOADER_LOOK_UP(handle, name) GetProcAddress((HMODULE)(handle), name)
#else
typedef void* QORLoaderAddress;
#define QOR_LOADER_LOOK_UP(handle, name) dlsym(handle, name)
#endif

/* Loads the plug-in library at utf8Path (UTF-8; relative to the working directory, or a bare file
 * name that the system searches for as it does for any library) and looks up its thirteen exports.
 * Returns QOR_LOADER_OK with every member of *plugin set; QOR_LOADER_CANNOT_OPEN with the system's
 * reason; or QOR_LOADER_MISSING_FUNCTION with the name of the first export the library lacks. On
 * failure the library is unloaded again and *plugin is all null. The reason goes to
 * reason[reasonSize] as NUL-terminated UTF-8, cut to fit; reason may be null. Loading runs the
 * plug-in's load callback, which builds its catalogues. */
QOR_LOADER_FUNCTION int QORLoadPlugin(const char* utf8Path, QORPluginLibrary* plugin, char* reason,
                                      size_t reasonSize) {
    int outcome = QOR_LOADER_OK;
    memset(plugin, 0, sizeof *plugin);
#ifdef _WIN32
    {
        /* LoadLibraryW takes the path in UTF-16, with backslashes. */
        const size_t units = QORUtf8ToText(utf8Path, QOR_NUL_TERMINATED, NULL, 0);
        wchar_t* widePath;
        size_t k;
        if (units == QOR_INVALID_TEXT) {
            QORLoaderReason(reason, reasonSize, "the path is no valid UTF-8");
            return QOR_LOADER_CANNOT_OPEN;
        }
        widePath = (wchar_t*)malloc((units + 1) * sizeof(wchar_t));
        if (widePath == NULL) {
            QORLoaderReason(reason, reasonSize, "out of memory");
            return QOR_LOADER_CANNOT_OPEN;
        }
        QORUtf8ToText(utf8Path, QOR_NUL_TERMINATED, widePath, units + 1);
        for (k = 0; k < units; ++k) {
            if (widePath[k] == L'/') {
                widePath[k] = L'\\';
            }
        }
        plugin->handle = (void*)LoadLibraryW(widePath);
        free(widePath);
        if (plugin->handle == NULL) {
            QORLoaderSystemReason(GetLastError(), reason, reasonSize);
            return QOR_LOADER_CANNOT_OPEN;
        }
    }
#else
    plugin->handle = dlopen(utf8Path, RTLD_NOW | RTLD_LOCAL);
    if (plugin->handle == NULL) {
        const char* message = dlerror();
        QORLoaderReason(reason, reasonSize, message != NULL ? message : "unknown reason");
        return QOR_LOADER_CANNOT_OPEN;
    }
#endif
    /* The system answers an untyped address; it is copied into the member of the export's own
     * type, a function pointer of the same size and representation. */
#define QOR_LOADER_BIND(type, name)                                                                \
    if (outcome == QOR_LOADER_OK) {                                                                \
        const QORLoaderAddress address = QOR_LOADER_LOOK_UP(plugin->handle, #name);                \
        if (address == NULL) {                                                                     \
            QORLoaderReason(reason, reasonSize, #name);                                            \
            outcome = QOR_LOADER_MISSING_FUNCTION;                                                 \
        } else {                                                                                   \
            memcpy(&plugin->name, &address, sizeof plugin->name);                                  \
        }                                                                                          \
    }
    QOR_PLUGIN_FUNCTIONS(QOR_LOADER_BIND)
#undef QOR_LOADER_BIND
    if (outcome != QOR_LOADER_OK) {
        QORUnloadPlugin(plugin);
    }
    return outcome;
}

#undef QOR_LOADER_LOOK_UP

#ifdef __cplusplus
}

#include <string>

/* For hosts in C++: a whole text converted into a string, measured and then converted. Each reads
 * length units, or up to the NUL for QOR_NUL_TERMINATED, and answers false, with the string empty,
 * for what is no valid text. */
template <typename To, typename From>
static inline bool QORConvertWholeText(size_t (*convert)(const From*, size_t, To*, size_t),
                                       const From* from, size_t length, std::basic_string<To>& to) {
    const size_t units = convert(from, length, NULL, 0);
    if (units == QOR_INVALID_TEXT) {
        to.clear();
        return false;
    }
    to.assign(units + 1, To()); /* room for the NUL the conversion writes */
    convert(from, length, &to[0], units + 1);
    to.resize(units);
    return true;
}

static inline bool QORUtf8ToTextString(const char* utf8, size_t length,
                                       std::basic_string<QORChar>& text) {
    return QORConvertWholeText(QORUtf8ToText, utf8, length, text);
}

static inline bool QORTextToUtf8String(const QORChar* text, size_t length, std::string& utf8) {
    return QORConvertWholeText(QORTextToUtf8, text, length, utf8);
}
#endif

#endif /* QORPLUGINLOADER_H */
