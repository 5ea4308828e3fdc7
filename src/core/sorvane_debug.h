#ifndef SORVANE_DEBUG_H
#define SORVANE_DEBUG_H

#include <QLoggingCategory>
#include <QNetworkAccessManager>

// The library's own category, "velk.sorvane"; its debug lines are off unless enabled.
Q_DECLARE_LOGGING_CATEGORY(SORVANE_LOG)

namespace Sorvane {
/// The name of a request's verb in the "executing" traces.
const char *operationName(QNetworkAccessManager::Operation operation);
} // namespace Sorvane

#endif
