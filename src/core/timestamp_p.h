#ifndef SORVANE_TIMESTAMP_P_H
#define SORVANE_TIMESTAMP_P_H

#include "sorvane_global.h"

#include <QDateTime>
#include <QString>

namespace Sorvane {

/// Reads an ISO 8601 date-time with an optional UTC offset ("+02:00", "+0530", "-03:00") as the
/// UTC instant it denotes; an invalid QDateTime when the text cannot be read.
SORVANE_AUTOTEST_EXPORT QDateTime readUtcTimestamp(const QString &text);

} // namespace Sorvane

#endif
