/*
 * Defines the logging category the library traces to, and turns a network operation into the word
 * those traces print.
 */
#include "sorvane_debug.h"

Q_LOGGING_CATEGORY(SORVANE_LOG, "velk.sorvane", QtInfoMsg)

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
    // UnknownOperation and any value without a case above end here, so the result is never null.
    default:
        return "unknown";
    }
}

} // namespace Sorvane
