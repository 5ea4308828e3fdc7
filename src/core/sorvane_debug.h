#ifndef SORVANE_DEBUG_H
#define SORVANE_DEBUG_H

#include <QLoggingCategory>

// The library's own category, "velk.sorvane"; its debug lines are off unless enabled.
Q_DECLARE_LOGGING_CATEGORY(SORVANE_LOG)

#endif
