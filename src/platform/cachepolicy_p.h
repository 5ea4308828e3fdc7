#ifndef SORVANE_CACHEPOLICY_P_H
#define SORVANE_CACHEPOLICY_P_H

#include "cachepolicy.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace Sorvane::Internal {

/// Sends a GET through `manager`, with the cache that the default platform policy asks for.
QNetworkReply *cachedGet(QNetworkAccessManager *manager, const QNetworkRequest &request);

} // namespace Sorvane::Internal

#endif
