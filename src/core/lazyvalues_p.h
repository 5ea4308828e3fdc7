#ifndef SORVANE_LAZYVALUES_P_H
#define SORVANE_LAZYVALUES_P_H

// Members that records read by the hundred thousand keep in a cheaper form than the Qt type their
// getters return, and turn into that type when asked. Each gives exactly the value the eager form
// would have held, compares and prints as that value, and caches nothing: a record is a value
// shared between threads.

#include "sorvane_global.h"

#include <QDateTime>
#include <QDebug>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <utility>

namespace Sorvane::Internal {

/// A URL read from an answer in tolerant mode. Few of the addresses a list carries are ever
/// opened, and parsing one costs more than the rest of its record: the text is kept and parsed
/// when the URL is asked for.
class LazyUrl
{
public:
    LazyUrl() = default;
    LazyUrl(const QUrl &url) : m_url(url) {}
    /// The URL `text` gives in tolerant mode.
    static LazyUrl fromText(QString text)
    {
        LazyUrl url;
        url.m_text = std::move(text);
        url.m_fromText = true;
        return url;
    }

    QUrl toUrl() const { return m_fromText ? QUrl(m_text, QUrl::TolerantMode) : m_url; }
    operator QUrl() const { return toUrl(); }
    bool isEmpty() const { return m_fromText ? m_text.isEmpty() : m_url.isEmpty(); }

    friend bool operator==(const LazyUrl &a, const LazyUrl &b)
    {
        // Equal texts give equal URLs; different ones may still (tolerant mode mends them).
        return (a.m_fromText && b.m_fromText && a.m_text == b.m_text) || a.toUrl() == b.toUrl();
    }
    friend bool operator!=(const LazyUrl &a, const LazyUrl &b) { return !(a == b); }
    friend QDebug operator<<(QDebug debug, const LazyUrl &url) { return debug << url.toUrl(); }

private:
    QUrl m_url;
    QString m_text;
    bool m_fromText = false;
};

/// A date-time as QDateTime::fromString(text, Qt::ISODate) reads it. A text without an offset
/// means local time, and making a local QDateTime asks mktime(), which without TZ in the
/// environment reads the zone file's status on every call: microseconds a record. Such a text is
/// kept as its fields and made local time when it is asked for, which gives the same value (a
/// local QDateTime holds the wall-clock fields too).
class LazyDateTime
{
public:
    LazyDateTime() = default;
    LazyDateTime(const QDateTime &exact) : m_value(exact) {}
    /// As QDateTime::fromString(text, Qt::ISODate) reads the text.
    SORVANE_AUTOTEST_EXPORT static LazyDateTime fromIsoText(QStringView text);

    bool isNull() const { return m_value.isNull(); }
    SORVANE_AUTOTEST_EXPORT QDateTime toDateTime() const;
    operator QDateTime() const { return toDateTime(); }

    friend bool operator==(const LazyDateTime &a, const LazyDateTime &b)
    {
        return a.toDateTime() == b.toDateTime();
    }
    friend bool operator!=(const LazyDateTime &a, const LazyDateTime &b) { return !(a == b); }
    friend QDebug operator<<(QDebug debug, const LazyDateTime &date)
    {
        return debug << date.toDateTime();
    }

private:
    enum Kind : quint8 {
        Exact,      ///< the value itself
        WallClock,  ///< local time with the date and time of the value
        StartOfDay, ///< the local start of the value's date
        Offset,     ///< the date and time of the value at the offset from UTC m_offset
    };
    LazyDateTime(const QDateTime &fields, Kind kind, qint32 offset = 0)
        : m_value(fields), m_offset(offset), m_kind(kind)
    {}
    static bool readPlainText(QStringView text, LazyDateTime &date);

    QDateTime m_value;
    qint32 m_offset = 0;
    Kind m_kind = Exact;
};

} // namespace Sorvane::Internal

#endif
