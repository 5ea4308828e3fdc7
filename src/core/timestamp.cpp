/*
 * Turns ISO 8601 text into a UTC instant: it splits off the offset, reads the rest as a UTC clock
 * time, then shifts that by the offset.
 */
#include "timestamp_p.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

namespace Sorvane {

namespace {

bool isOffsetText(QStringView text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        if (!c.isDigit() && c != QLatin1Char(':')) {
            return false;
        }
    }
    return true;
}

} // namespace

QDateTime readUtcTimestamp(const QString &text)
{
    QString dateTimePart = text;
    QString offset;
    int sign = 1;
    if (text.contains(QLatin1Char('+'))) {
        const QStringList pieces = text.split(QLatin1Char('+'));
        dateTimePart = pieces.first();
        // With more than one plus sign the offset stays empty and the first piece counts as UTC.
        if (pieces.size() == 2) {
            offset = pieces.at(1);
        }
    } else {
        // A negative offset is the last "-" of the time of day, never one of the date's. The
        // time follows a "T" or, as ISO 8601 readers also accept, a space.
        static const QRegularExpression timeSeparator(QStringLiteral("[T ]"));
        const int time = int(text.indexOf(timeSeparator));
        // Without a time part this is -1, so the test below fails and the date keeps its hyphens.
        const int minus = time < 0 ? -1 : text.lastIndexOf(QLatin1Char('-'));
        if (minus > time && isOffsetText(QStringView(text).mid(minus + 1))) {
            dateTimePart = text.left(minus);
            offset = text.mid(minus + 1);
            sign = -1;
        }
    }

    QDateTime result = QDateTime::fromString(dateTimePart, Qt::ISODate);
    // Relabels the clock reading as UTC without converting it; a conversion would shift it by the
    // local offset.
    result.setTimeZone(QTimeZone::utc());
    if (offset.isEmpty()) {
        return result;
    }

    int hours = 0;
    int minutes = 0;
    if (offset.contains(QLatin1Char(':'))) {
        const QStringList pieces = offset.split(QLatin1Char(':'));
        if (pieces.size() == 2) {
            hours = pieces.at(0).toInt();
            minutes = pieces.at(1).toInt();
        }
    } else {
        // "0530" gives 5 and 30; "05" gives 5 and 0.
        hours = offset.left(2).toInt();
        minutes = offset.mid(2).toInt();
    }
    // 10:00 becomes 08:00 for +02:00 and 13:00 for -03:00.
    return result.addSecs(-sign * (qint64(hours) * 3600 + qint64(minutes) * 60));
}

} // namespace Sorvane
