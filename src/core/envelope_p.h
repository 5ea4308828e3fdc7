#ifndef SORVANE_ENVELOPE_P_H
#define SORVANE_ENVELOPE_P_H

#include "metadata.h"

#include <QByteArray>
#include <QString>

class QNetworkReply;

namespace Sorvane::Internal {

/// Gives the StatusError of an answer that holds no OCS envelope at all (an empty body, an HTML
/// page of a proxy or a login form, JSON) a message that says what came instead: the HTTP
/// status, the content type and the first characters of the body, with passwords masked. The
/// readers leave such an answer without status code or message, which tells the user nothing.
/// Any other outcome is left as it is.
void describeForeignAnswer(Metadata &metadata, const QNetworkReply *reply, const QByteArray &body);

/// The outcome of a whole answer from what its envelope held: a "meta" section's status code
/// (100 is success), else the older form's top-level "status" ("ok" is success, and it and the
/// message go into the metadata), else no status at all, a StatusError.
void setEnvelopeOutcome(Metadata &metadata, bool sawMeta, bool sawStatus, const QString &status,
                        const QString &message);

} // namespace Sorvane::Internal

#endif
