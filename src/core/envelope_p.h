#ifndef SORVANE_ENVELOPE_P_H
#define SORVANE_ENVELOPE_P_H

#include "metadata.h"

#include <QByteArray>

class QNetworkReply;

namespace Sorvane::Internal {

/// Gives the StatusError of an answer that holds no OCS envelope at all (an empty body, an HTML
/// page of a proxy or a login form, JSON) a message that says what came instead: the HTTP
/// status, the content type and the first characters of the body, with passwords masked. The
/// readers leave such an answer without status code or message, which tells the user nothing.
/// Any other outcome is left as it is.
void describeForeignAnswer(Metadata &metadata, const QNetworkReply *reply, const QByteArray &body);

} // namespace Sorvane::Internal

#endif
