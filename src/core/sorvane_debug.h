#ifndef SORVANE_DEBUG_H
#define SORVANE_DEBUG_H

#include <QLoggingCategory>
#include <QNetworkAccessManager>

// One category per area of the library, all under "velk.sorvane", so that an application filters
// the library's messages as a whole ("velk.sorvane*") or one area of them. Debug lines are off
// unless enabled; warnings are on.
Q_DECLARE_LOGGING_CATEGORY(SORVANE_JOBS)      // velk.sorvane.jobs: requests, redirections, retries
Q_DECLARE_LOGGING_CATEGORY(SORVANE_DISCOVERY) // velk.sorvane.discovery: provider files, challenges
Q_DECLARE_LOGGING_CATEGORY(SORVANE_PARSER)    // velk.sorvane.parser: answers that do not read
Q_DECLARE_LOGGING_CATEGORY(SORVANE_CACHE)     // velk.sorvane.cache: the HTTP cache
Q_DECLARE_LOGGING_CATEGORY(SORVANE_PLATFORM)  // velk.sorvane.platform: the built-in platform

// The jobs' category under the name of the library's single category of earlier days.
#define SORVANE_LOG SORVANE_JOBS

namespace Sorvane {
/// The name of a request's verb in the "executing" traces.
const char *operationName(QNetworkAccessManager::Operation operation);
} // namespace Sorvane

#endif
