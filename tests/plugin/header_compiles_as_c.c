/* Hosts written in C include the header too: this file must compile as C. */
#include "QORPlugin.h"

QOR_RunFunction qorRunFromC = 0;
const QORChar* qorTextFromC = QOR_TEXT("DriverHeight");
