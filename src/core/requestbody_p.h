#ifndef SORVANE_REQUESTBODY_P_H
#define SORVANE_REQUESTBODY_P_H

#include "metadata.h"

#include <QByteArray>
#include <QMap>
#include <QNetworkRequest>
#include <QString>

class QIODevice;

namespace Sorvane {

/// What a POST or PUT sends: the request and either a device or bytes.
struct RequestBody
{
    QNetworkRequest request;
    QIODevice *device = nullptr;
    QByteArray bytes;
};

namespace Internal {
/// The form body of a field map: key=value pairs in key order, each side percent-encoded.
SORVANE_AUTOTEST_EXPORT QByteArray encodeForm(const QMap<QString, QString> &parameters);
/// The answer of a plain POST or PUT: its "meta" section and the id of what it created.
Metadata readPostAnswer(const QString &xml);
} // namespace Internal

} // namespace Sorvane

#endif
