/* Hosts written in C include the headers too: this file must compile as C90 and as C11. */
#include "QORPluginLoader.h"

QOR_RunFunction qorRunFromC = 0;
#if defined(_WIN32) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
/* UTF-16 literals (u"...") came with C11; wide ones are the Windows text. */
const QORChar* qorTextFromC = QOR_TEXT("DriverHeight");
#endif

int qorLoadFromC(const char* path) {
    QORPluginLibrary plugin;
    char reason[64];
    QORChar name[16];
    if (QORUtf8ToText("Init", QOR_NUL_TERMINATED, name, 16) == QOR_INVALID_TEXT) {
        return -1;
    }
    if (QORLoadPlugin(path, &plugin, reason, sizeof reason) != QOR_LOADER_OK) {
        return -1;
    }
    QORUnloadPlugin(&plugin);
    return 0;
}
