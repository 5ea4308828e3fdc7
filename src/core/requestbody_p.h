#ifndef SORVANE_REQUESTBODY_P_H
#define SORVANE_REQUESTBODY_P_H

#include "metadata.h"

#include <QByteArray>
#include <QMap>
#include <QNetworkRequest>
#include <QString>

#include <QIODevice>

namespace Sorvane {

/// What a POST or PUT sends: the request and either a device or bytes.
struct RequestBody
{
    QNetworkRequest request;
    QIODevice *device = nullptr;
    QByteArray bytes;
    /// Where the device's body starts: a request sent again (a challenge answered with another
    /// pair) sends it from there.
    qint64 start = -1;

    QIODevice *rewoundDevice()
    {
        if (start < 0) {
            start = device->pos();
        } else if (device->pos() != start) {
            device->seek(start);
        }
        return device;
    }
};

namespace Internal {
/// The form body of a field map: key=value pairs in key order, each side percent-encoded.
SORVANE_AUTOTEST_EXPORT QByteArray encodeForm(const QMap<QString, QString> &parameters);
/// The answer of a plain POST or PUT: its "meta" section and the id of what it created.
Metadata readPostAnswer(const QString &xml);
} // namespace Internal

} // namespace Sorvane

#endif
