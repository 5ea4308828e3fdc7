#ifndef SORVANE_CACHEPOLICY_P_H
#define SORVANE_CACHEPOLICY_P_H

#include "cachepolicy.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace Sorvane::Internal {

/// The name under which the cache keeps the entries of the credentials a request carries: an HMAC
/// of its Authorization header keyed with the folder's salt, so the name tells nothing of the
/// password; empty for a request without credentials.
SORVANE_AUTOTEST_EXPORT QString cacheIdentityKey(const QByteArray &authorization,
                                                 const QByteArray &salt);
/// The URL that the entry of `url` for the identity `key` is stored under (Qt's cache knows
/// entries by URL alone); `url` itself without credentials.
SORVANE_AUTOTEST_EXPORT QUrl cacheEntryUrl(const QUrl &url, const QString &key);
/// The body length to record from an answer's Content-Length; -1, which no body has, when the
/// header is no length.
SORVANE_AUTOTEST_EXPORT qint64 storedBodyLength(const QByteArray &contentLength);
/// Whether a stored body of `size` bytes is the whole answer, by the length recorded when it was
/// stored (as read back from the entry, of any type); an entry stored without one is taken as it
/// is.
SORVANE_AUTOTEST_EXPORT bool isWholeEntry(const QVariant &recordedLength, qint64 size);

/// Sends a GET through `manager`, with the cache that the default platform policy asks for.
QNetworkReply *cachedGet(QNetworkAccessManager *manager, const QNetworkRequest &request);

/// Drops the cached reads of the write's provider for the write's identity once `reply` has
/// succeeded: what they answered may have changed.
void dropStaleEntries(QNetworkAccessManager *manager, QNetworkReply *reply);

} // namespace Sorvane::Internal

#endif
