/*
 * Holds the outcome of one request as plain values behind getters and setters. The setters check
 * nothing and don't affect each other, so the reader of an answer must keep error and status code
 * consistent: Envelope::finish() derives the error from a status code stored earlier.
 */
#include "metadata.h"
#include "record_p.h"

namespace Sorvane {

class MetadataPrivate : public QSharedData
{
public:
    // Success until a reader decides otherwise; Envelope::finish() always overwrites it.
    Metadata::Error error = Metadata::Success;
    QString statusString;
    // Stays 0 for an older-form answer without a "meta" section, even when its "ok" status makes
    // it a Success.
    int statusCode = 0;
    QString message;
    // Remains 1 when a single record is read without "totalitems"; a list read without it stores
    // the record count, so an empty list gives 0.
    int totalItems = 1;
    int itemsPerPage = 1;
    QString resultingId;
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool fromCache = false;

    SORVANE_RECORD_FIELDS(error, statusString, statusCode, message, totalItems, itemsPerPage,
                          resultingId, headers, fromCache)
};

SORVANE_DEFINE_RECORD(Metadata)

Metadata::Error Metadata::error() const { return d->error; }
void Metadata::setError(Error error) { d->error = error; }
QString Metadata::statusString() const { return d->statusString; }
void Metadata::setStatusString(const QString &status) { d->statusString = status; }
int Metadata::statusCode() const { return d->statusCode; }
void Metadata::setStatusCode(int code) { d->statusCode = code; }
QString Metadata::message() const { return d->message; }
void Metadata::setMessage(const QString &message) { d->message = message; }
int Metadata::totalItems() const { return d->totalItems; }
void Metadata::setTotalItems(int items) { d->totalItems = items; }
int Metadata::itemsPerPage() const { return d->itemsPerPage; }
void Metadata::setItemsPerPage(int itemsPerPage) { d->itemsPerPage = itemsPerPage; }
QString Metadata::resultingId() const { return d->resultingId; }
void Metadata::setResultingId(const QString &id) { d->resultingId = id; }
QList<std::pair<QByteArray, QByteArray>> Metadata::headers() const { return d->headers; }
void Metadata::setHeaders(const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    d->headers = headers;
}

bool Metadata::isFromCache() const { return d->fromCache; }
void Metadata::setFromCache(bool fromCache) { d->fromCache = fromCache; }

} // namespace Sorvane
