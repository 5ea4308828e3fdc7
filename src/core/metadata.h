#ifndef SORVANE_METADATA_H
#define SORVANE_METADATA_H

#include "sorvane_global.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace Sorvane {

class MetadataPrivate;

/// The outcome of one request: transport or OCS status, the server's message, paging totals, the
/// id of a created object and, for a failed reply, its raw headers.
class SORVANE_EXPORT Metadata
{
    SORVANE_DECLARE_RECORD(Metadata)

public:
    enum Error {
        Success = 0,    ///< the answer's status code is 100 (the older form: its status "ok"),
                        ///< or the job was aborted
        TransportError, ///< the request failed, the HTTP status was an error, or a redirection
                        ///< was not followed
        StatusError     ///< an answer arrived but with any other status code (101..199, which
                        ///< OCS servers number their failures with, included), with none, or cut
                        ///< short; or the body was no OCS answer at all
    };

    Error error() const;
    void setError(Error error);

    /// The "status" text of the answer, or the reply's error text for a transport failure.
    QString statusString() const;
    void setStatusString(const QString &status);

    /// The "statuscode" of the answer, or the HTTP status code for a transport failure.
    int statusCode() const;
    void setStatusCode(int code);

    QString message() const;
    void setMessage(const QString &message);

    int totalItems() const;
    void setTotalItems(int items);

    int itemsPerPage() const;
    void setItemsPerPage(int itemsPerPage);

    /// The id of the object that a POST or PUT created: its "projectid", "buildjobid" or
    /// "remoteaccountid", or an "id" right inside the answer's data section.
    QString resultingId() const;
    void setResultingId(const QString &id);

    /// The raw header pairs of a failed reply.
    QList<std::pair<QByteArray, QByteArray>> headers() const;
    void setHeaders(const QList<std::pair<QByteArray, QByteArray>> &headers);

    /// Whether the answer came from the HTTP cache (see CachePolicy), also after the server
    /// confirmed it with 304 Not Modified.
    bool isFromCache() const;
    void setFromCache(bool fromCache);
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Metadata)

#endif
