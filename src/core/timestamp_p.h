#ifndef SORVANE_TIMESTAMP_P_H
#define SORVANE_TIMESTAMP_P_H

#include "sorvane_global.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace Sorvane {

/// Reads an ISO 8601 date-time with an optional UTC offset ("+02:00", "+0530", "-03:00") as the
/// UTC instant it denotes; an invalid QDateTime when the text cannot be read.
SORVANE_AUTOTEST_EXPORT QDateTime readUtcTimestamp(const QString &text);

namespace Internal {
/// The ASCII digits text[at .. at + count) as a number, or -1 when one is not a digit.
inline int asciiDigits(QStringView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}
} // namespace Internal

} // namespace Sorvane

#endif
