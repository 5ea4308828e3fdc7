/*
 * Stores the outcome of one request and puts it into a sentence for people. The setters store what
 * they get without checking one field against another, so whoever fills the record keeps the
 * error, code and texts consistent. errorString() relies on that: it picks a branch by the error
 * and then words it by the status code and the texts.
 */
#include "metadata.h"
#include "record_p.h"

namespace Sorvane {

class MetadataPrivate : public QSharedData
{
public:
    // An untouched record is a Success with code 0 and no status text, which errorString() tells
    // apart from a success that was read.
    Metadata::Error error = Metadata::Success;
    QString statusString;
    int statusCode = 0;
    QString message;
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

namespace {

// The details that follow a sentence's colon end it: without a full stop of their own.
QString ended(const QString &sentence, QString details)
{
    // Trimming comes first, since a trailing space would hide the full stop: "Not found. " becomes
    // "Not found".
    details = details.trimmed();
    while (details.endsWith(QLatin1Char('.'))) {
        details.chop(1);
    }
    // Tested after the stripping, so details of nothing but dots leave no dangling colon.
    if (details.isEmpty()) {
        return sentence + QLatin1Char('.');
    }
    return sentence + QLatin1String(": ") + details + QLatin1Char('.');
}

} // namespace

QString Metadata::errorString() const
{
    const int code = d->statusCode;
    // The error decides what the code means: 401 is an HTTP status under TransportError but an OCS
    // status under StatusError.
    switch (d->error) {
    case Success:
        // Every answer that was read carries a status: 100, or the older form's "ok".
        if (code == 0 && d->statusString.isEmpty()) {
            return QStringLiteral("No answer was read: the request was aborted or has not "
                                  "finished.");
        }
        return QStringLiteral("The request succeeded.");
    case TransportError:
        if (code == 401) {
            // The wording hangs on the lower-case word "refused" in the status text; an empty or
            // different text gives the second sentence.
            return d->statusString.contains(QLatin1String("refused"))
                       ? QStringLiteral("The provider refused the credentials (HTTP status 401).")
                       : QStringLiteral("The provider asks for credentials that the request did "
                                        "not have (HTTP status 401).");
        }
        // Must precede the test for any non-zero code, which would take redirections too.
        if (code >= 300 && code < 400) {
            return ended(QStringLiteral("The provider redirected the request (HTTP status %1) "
                                        "and the redirection was not followed")
                             .arg(code),
                         d->statusString);
        }
        if (code != 0) {
            // The number is filled in before the details are joined on, so a percent sign in them
            // is harmless. 404 with "Not Found" gives "The provider answered with HTTP status 404:
            // Not Found."
            return ended(QStringLiteral("The provider answered with HTTP status %1").arg(code),
                         d->statusString);
        }
        // Qt's text for a transfer that ended without the job asking: the transfer timeout.
        if (d->statusString == QLatin1String("Operation canceled")) {
            return QStringLiteral("No answer arrived: the transfer timed out or was cancelled.");
        }
        // Only code 0 gets this far, so there is no HTTP status to name.
        return ended(QStringLiteral("The request failed before an answer arrived"),
                     d->statusString);
    case StatusError:
        // 100 is success: an answer that says so and still failed did not arrive whole.
        if (code == 100) {
            return QStringLiteral("The answer was cut short: its records are not all there.");
        }
        // Both must be missing: code 0 with a status word belongs to the older form below.
        if (code == 0 && d->statusString.isEmpty()) {
            // The reader says what came instead when it can (an empty body, an HTML page).
            return d->message.isEmpty()
                       ? QStringLiteral("The answer carried no OCS status: it was not an OCS "
                                        "answer, or it was cut short.")
                       : ended(QStringLiteral("The answer carried no OCS status"), d->message);
        }
        if (code == 0) {
            // The older answer form: a status word instead of a code.
            return ended(QStringLiteral("The provider refused the request with the status \"%1\"")
                             .arg(d->statusString),
                         d->message);
        }
        // The server's message wins over the status text: code 102, status "failed" and message
        // "Log in first" end in "OCS status 102: Log in first."
        return ended(
            QStringLiteral("The provider refused the request with OCS status %1").arg(code),
            d->message.isEmpty() ? d->statusString : d->message);
    }
    // Each case returns on every path, so this is reached only by an error value outside the
    // enumeration.
    return QString();
}

bool Metadata::isFromCache() const { return d->fromCache; }
void Metadata::setFromCache(bool fromCache) { d->fromCache = fromCache; }

} // namespace Sorvane
