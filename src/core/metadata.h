#ifndef SORVANE_METADATA_H
#define SORVANE_METADATA_H

#include "sorvane_global.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <utility>

namespace Sorvane {

class MetadataPrivate;

/// The outcome of one request: transport or OCS status, the server's message, paging totals, the
/// id of a created object and, for a failed reply, its raw headers.
class SORVANE_EXPORT Metadata
{
    Q_GADGET
    Q_PROPERTY(Sorvane::Metadata::Error error READ error WRITE setError)
    Q_PROPERTY(QString statusString READ statusString WRITE setStatusString)
    Q_PROPERTY(int statusCode READ statusCode WRITE setStatusCode)
    Q_PROPERTY(QString message READ message WRITE setMessage)
    Q_PROPERTY(int totalItems READ totalItems WRITE setTotalItems)
    Q_PROPERTY(int itemsPerPage READ itemsPerPage WRITE setItemsPerPage)
    Q_PROPERTY(QString resultingId READ resultingId WRITE setResultingId)
    Q_PROPERTY(QList<std::pair<QByteArray, QByteArray>> headers READ headers WRITE setHeaders)
    Q_PROPERTY(bool fromCache READ isFromCache WRITE setFromCache)
    SORVANE_DECLARE_RECORD(Metadata)

public:
    /// How the request ended. Read it first: the other fields mean what they say only for the
    /// outcome that set them.
    enum Error {
        Success = 0,    ///< the answer's status code is 100 (the older form: its status "ok"),
                        ///< or the job was aborted
        TransportError, ///< the request failed, the HTTP status was an error, or a redirection
                        ///< was not followed
        StatusError     ///< an answer arrived but with any other status code (101..199, which
                        ///< OCS servers number their failures with, included), with none, or cut
                        ///< short; or the body was no OCS answer at all
    };
    Q_ENUM(Error)

    /// How the request ended (Success unless set). The jobs set every field as they read the
    /// answer; the setters are for jobs of one's own and for tests.
    ///@{
    Error error() const;
    void setError(Error error);
    ///@}

    /// The "status" text of the answer, or the reply's error text for a transport failure.
    ///@{
    QString statusString() const;
    void setStatusString(const QString &status);
    ///@}

    /// The "statuscode" of the answer, or the HTTP status code for a transport failure (0 when
    /// there was none).
    ///@{
    int statusCode() const;
    void setStatusCode(int code);
    ///@}

    /// The answer's "message": the server's own words, often why it refused the request. For an
    /// answer that carried no OCS status, what came instead.
    ///@{
    QString message() const;
    void setMessage(const QString &message);
    ///@}

    /// The answer's "totalitems": how many records the whole list holds, over every page (1
    /// when the answer does not say).
    ///@{
    int totalItems() const;
    void setTotalItems(int items);
    ///@}

    /// The answer's "itemsperpage": the page size the server used (1 when it does not say).
    ///@{
    int itemsPerPage() const;
    void setItemsPerPage(int itemsPerPage);
    ///@}

    /// The id of the object that a POST or PUT created: its "projectid", "buildjobid" or
    /// "remoteaccountid", or an "id" right inside the answer's data section.
    ///@{
    QString resultingId() const;
    void setResultingId(const QString &id);
    ///@}

    /// The raw header pairs of a failed reply (for a transport failure only; empty otherwise).
    ///@{
    QList<std::pair<QByteArray, QByteArray>> headers() const;
    void setHeaders(const QList<std::pair<QByteArray, QByteArray>> &headers);
    ///@}

    /// Whether the answer came from the HTTP cache (see CachePolicy), also after the server
    /// confirmed it with 304 Not Modified.
    ///@{
    bool isFromCache() const;
    void setFromCache(bool fromCache);
    ///@}

    /// One sentence for people that says how the request ended: success, aborted, a network
    /// failure, an HTTP status, missing or refused credentials, an OCS status, a cut answer.
    QString errorString() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Metadata)
Q_DECLARE_METATYPE(Sorvane::Metadata)

#endif
