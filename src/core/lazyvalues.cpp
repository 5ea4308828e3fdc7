#include "lazyvalues_p.h"
#include "timestamp_p.h"

#include <QStringBuilder>

namespace Sorvane::Internal {

LazyDateTime LazyDateTime::fromIsoText(QStringView text)
{
    LazyDateTime plain;
    if (readPlainText(text, plain)) {
        return plain;
    }
    if (text.size() == 10) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? LazyDateTime(QDateTime(date, QTime(0, 0), Qt::UTC), StartOfDay)
                              : LazyDateTime();
    }
    // The same tests as the ISO reading makes for a zone after the date.
    const QStringView time = text.size() > 11 ? text.sliced(11) : QStringView();
    if (text.size() < 10 || time.endsWith(u'Z', Qt::CaseInsensitive) || time.contains(u'+') ||
        time.contains(u'-')) {
        return LazyDateTime(QDateTime::fromString(text.toString(), Qt::ISODate));
    }
    // The fields as the ISO reading takes them with a "Z" appended, in UTC, which costs no zone
    // lookup. The ISO reading's "24:00" (the next day's start, where the time reading alone gives
    // the same day's) and what the time reading refuses go through that reading.
    if (text.size() >= 12 && (text[10] == u'T' || text[10] == u't' || text[10] == u' ') &&
        !text.sliced(11).startsWith(u"24")) {
        const QDate date = QDate::fromString(text.first(10), Qt::ISODate);
        const QTime clock = QTime::fromString(text.sliced(11), Qt::ISODate);
        if (date.isValid() && clock.isValid()) {
            return LazyDateTime(QDateTime(date, clock, Qt::UTC), WallClock);
        }
    }
    return LazyDateTime(QDateTime::fromString(text % u'Z', Qt::ISODate), WallClock);
}

QDateTime LazyDateTime::toDateTime() const
{
    if (m_kind == Exact || m_value.isNull()) {
        return m_value;
    }
    switch (m_kind) {
    case StartOfDay:
        return m_value.date().startOfDay();
    case Offset:
        return QDateTime(m_value.date(), m_value.time(), Qt::OffsetFromUTC, m_offset);
    default:
        return QDateTime(m_value.date(), m_value.time(), Qt::LocalTime);
    }
}

// The form servers send almost always, "2009-10-12T11:43:53" with "Z", an offset "+02:00" or
// nothing after it, read without the general reading's temporaries (an offset date-time of its
// own would allocate as well). It gives what the general reading gives: that reading makes the
// same QDateTime(date, time, spec, offset) of these fields. Any other text, and what these fields
// do not hold (hour 24, a second 60), is left to it.
bool LazyDateTime::readPlainText(QStringView text, LazyDateTime &date)
{
    constexpr qsizetype Fields = 19;
    if (text.size() != Fields && text.size() != Fields + 1 && text.size() != Fields + 6) {
        return false;
    }
    const char16_t separator = text[10].unicode();
    if (text[4] != u'-' || text[7] != u'-' ||
        (separator != u'T' && separator != u't' && separator != u' ') || text[13] != u':' ||
        text[16] != u':') {
        return false;
    }
    const int year = asciiDigits(text, 0, 4);
    const int month = asciiDigits(text, 5, 2);
    const int day = asciiDigits(text, 8, 2);
    const int hour = asciiDigits(text, 11, 2);
    const int minute = asciiDigits(text, 14, 2);
    const int second = asciiDigits(text, 17, 2);
    if (year <= 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || !QDate::isValid(year, month, day)) {
        return false;
    }
    Kind kind = WallClock;
    int offset = 0;
    if (text.size() == Fields + 1) {
        if (text[Fields] != u'Z' && text[Fields] != u'z') {
            return false;
        }
        kind = Exact;
    } else if (text.size() == Fields + 6) {
        const char16_t sign = text[Fields].unicode();
        const int offsetHours = asciiDigits(text, Fields + 1, 2);
        const int offsetMinutes = asciiDigits(text, Fields + 4, 2);
        if ((sign != u'+' && sign != u'-') || text[Fields + 3] != u':' || offsetHours < 0 ||
            offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59) {
            return false;
        }
        kind = Offset;
        offset = (sign == u'-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes) * 60;
    }
    date = LazyDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC),
                        kind, offset);
    return true;
}

} // namespace Sorvane::Internal
