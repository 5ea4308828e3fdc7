/*
 * Defines the library's logging categories and maps network operations to fixed words for trace
 * lines.
 */
#include "sorvane_debug.h"

// QtInfoMsg is the lowest level on by default, so qCDebug output needs a filter rule.
Q_LOGGING_CATEGORY(SORVANE_JOBS, "velk.sorvane.jobs", QtInfoMsg)
Q_LOGGING_CATEGORY(SORVANE_DISCOVERY, "velk.sorvane.discovery", QtInfoMsg)
Q_LOGGING_CATEGORY(SORVANE_PARSER, "velk.sorvane.parser", QtInfoMsg)
Q_LOGGING_CATEGORY(SORVANE_CACHE, "velk.sorvane.cache", QtInfoMsg)
Q_LOGGING_CATEGORY(SORVANE_PLATFORM, "velk.sorvane.platform", QtInfoMsg)

namespace Sorvane {

const char *operationName(QNetworkAccessManager::Operation operation)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation:
        return "Head";
    case QNetworkAccessManager::GetOperation:
        return "Get";
    case QNetworkAccessManager::PutOperation:
        return "Put";
    case QNetworkAccessManager::PostOperation:
        return "Post";
    case QNetworkAccessManager::DeleteOperation:
        return "Delete";
    case QNetworkAccessManager::CustomOperation:
        return "Custom";
    // UnknownOperation lands here too, so the result is never null; being a literal, it must not
    // be freed.
    default:
        return "unknown";
    }
}

} // namespace Sorvane
