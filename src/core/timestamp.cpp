#include "timestamp_p.h"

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

const QTimeZone &utc()
{
    static const QTimeZone zone = QTimeZone::utc();
    return zone;
}

// The date and time of the text as a UTC date-time, its fields as written. The form nearly every
// server sends ("2024-05-06T10:20:30", a space for the "T" also) is read here, as Qt::ISODate
// reads it, without QDateTime's parser and its detour through local time (a few microseconds
// per record); any other form goes to QDateTime.
QDateTime utcDateTime(QStringView text)
{
    if (text.size() == 19 && text[4] == u'-' && text[7] == u'-' &&
        (text[10] == u'T' || text[10] == u' ') && text[13] == u':' && text[16] == u':') {
        const QDate date(Internal::asciiDigits(text, 0, 4), Internal::asciiDigits(text, 5, 2),
                         Internal::asciiDigits(text, 8, 2));
        const QTime time(Internal::asciiDigits(text, 11, 2), Internal::asciiDigits(text, 14, 2),
                         Internal::asciiDigits(text, 17, 2));
        if (date.isValid() && time.isValid() && date.year() > 0) {
            return QDateTime(date, time, utc());
        }
    }
    QDateTime result = QDateTime::fromString(text.toString(), Qt::ISODate);
    result.setTimeZone(utc());
    return result;
}

} // namespace

QDateTime readUtcTimestamp(const QString &text)
{
    const QStringView whole(text);
    QStringView dateTimePart = whole;
    QStringView offset;
    int sign = 1;
    if (const qsizetype plus = whole.indexOf(QLatin1Char('+')); plus >= 0) {
        // A second "+" leaves no offset to read.
        dateTimePart = whole.left(plus);
        if (whole.indexOf(QLatin1Char('+'), plus + 1) < 0) {
            offset = whole.mid(plus + 1);
        }
    } else {
        // A negative offset is the last "-" of the time of day, never one of the date's. The
        // time follows a "T" or, as ISO 8601 readers also accept, a space.
        qsizetype time = -1;
        for (qsizetype i = 0; i < whole.size(); ++i) {
            if (whole[i] == u'T' || whole[i] == u' ') {
                time = i;
                break;
            }
        }
        const qsizetype minus = time < 0 ? -1 : whole.lastIndexOf(QLatin1Char('-'));
        if (minus > time && isOffsetText(whole.mid(minus + 1))) {
            dateTimePart = whole.left(minus);
            offset = whole.mid(minus + 1);
            sign = -1;
        }
    }

    const QDateTime result = utcDateTime(dateTimePart);
    if (offset.isEmpty()) {
        return result;
    }

    int hours = 0;
    int minutes = 0;
    if (const qsizetype colon = offset.indexOf(QLatin1Char(':')); colon >= 0) {
        if (offset.indexOf(QLatin1Char(':'), colon + 1) < 0) {
            hours = offset.left(colon).toInt();
            minutes = offset.mid(colon + 1).toInt();
        }
    } else {
        hours = offset.left(2).toInt();
        minutes = offset.mid(2).toInt();
    }
    return result.addSecs(-sign * (qint64(hours) * 3600 + qint64(minutes) * 60));
}

} // namespace Sorvane
