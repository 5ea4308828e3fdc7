#include "sorvane_debug.h"

Q_LOGGING_CATEGORY(SORVANE_LOG, "velk.sorvane", QtInfoMsg)
