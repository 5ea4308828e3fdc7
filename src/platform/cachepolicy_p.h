#ifndef SORVANE_CACHEPOLICY_P_H
#define SORVANE_CACHEPOLICY_P_H

#include "cachepolicy.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace Sorvane::Internal {

/// Sends a GET through `manager`, with the cache that the default platform policy asks for.
QNetworkReply *cachedGet(QNetworkAccessManager *manager, const QNetworkRequest &request);

/// Drops the cached reads of the write's provider for the write's identity once `reply` has
/// succeeded: what they answered may have changed.
void dropStaleEntries(QNetworkAccessManager *manager, QNetworkReply *reply);

} // namespace Sorvane::Internal

#endif
