#ifndef SORVANE_TEST_READERDIFFERENCE_H
#define SORVANE_TEST_READERDIFFERENCE_H

// Reads one answer's bytes the way the typed jobs do, once with Qt's reader alone and once with the
// fast reader on, and says how the two readings differ: in the records (compared and as debug
// output), the metadata or the warnings. Shared by the differential suite and fuzz target.

#include "fastreader_p.h"
#include "parser.h"
#include <Sorvane/privatedata.h>

#include <QDateTime>
#include <QDebug>
#include <QList>
#include <QString>
#include <QStringList>

namespace Sorvane::Test {

struct ReaderDifference
{
    /// Empty when both readings gave the same.
    QString difference;
    /// Whether the fast reader read the answer (rather than leaving it to Qt's reader).
    bool readFast = false;
};

namespace Detail {

inline QStringList *&capturedWarnings()
{
    static QStringList *warnings = nullptr;
    return warnings;
}

inline void captureWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg && capturedWarnings()) {
        capturedWarnings()->append(text);
    }
}

template<class Value> QString debugText(const Value &value)
{
    QString text;
    QDebug(&text) << value;
    return text;
}

inline QString metadataText(const Metadata &metadata)
{
    return QStringLiteral("error %1 code %2 status '%3' message '%4' total %5 per page %6")
        .arg(int(metadata.error()))
        .arg(metadata.statusCode())
        .arg(metadata.statusString(), metadata.message())
        .arg(metadata.totalItems())
        .arg(metadata.itemsPerPage());
}

struct Reading
{
    QString records;
    bool equal = false;
    QString metadata;
    QStringList warnings;
};

// Private data stamps a value without a time of its own with the moment it was read: those stamps
// differ between two readings, whichever reader read them, and are set aside.
template<class Value> void forgetReadingTimes(Value &, const QDateTime &, const QDateTime &) {}
inline void forgetReadingTimes(PrivateData &data, const QDateTime &from, const QDateTime &to)
{
    for (const QString &key : data.keys()) {
        const QDateTime stamp = data.timestamp(key);
        if (stamp >= from && stamp <= to) {
            data.setTimestamp(key, QDateTime());
        }
    }
}
inline void forgetReadingTimes(QList<PrivateData> &list, const QDateTime &from, const QDateTime &to)
{
    for (PrivateData &data : list) {
        forgetReadingTimes(data, from, to);
    }
}

template<class Result, class Read>
std::pair<Result, Reading> reading(bool fast, Read &&read, const QDateTime &from)
{
    Internal::FastReader::setEnabled(fast);
    QStringList warnings;
    capturedWarnings() = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(&captureWarning);
    auto [records, metadata] = read();
    qInstallMessageHandler(previous);
    capturedWarnings() = nullptr;
    Internal::FastReader::setEnabled(true);
    forgetReadingTimes(records, from, QDateTime::currentDateTime());
    Reading seen{debugText(records), false, metadataText(metadata), warnings};
    return {std::move(records), std::move(seen)};
}

template<class Result, class Read> QString compare(Read &&read)
{
    const QDateTime from = QDateTime::currentDateTime();
    auto [qtRecords, qt] = reading<Result>(false, read, from);
    const quint64 before = Internal::FastReader::answersRead();
    auto [fastRecords, fast] = reading<Result>(true, read, from);
    // Left to Qt's reader, the answer was read by the same code twice: what differs then is the
    // record's own (a time of reading), not the reader's.
    if (Internal::FastReader::answersRead() == before) {
        return QString();
    }
    if (!(qtRecords == fastRecords)) {
        return QStringLiteral("records differ:\n  Qt   %1\n  fast %2")
            .arg(qt.records, fast.records);
    }
    if (qt.records != fast.records) {
        return QStringLiteral("records print differently:\n  Qt   %1\n  fast %2")
            .arg(qt.records, fast.records);
    }
    if (qt.metadata != fast.metadata) {
        return QStringLiteral("metadata differ:\n  Qt   %1\n  fast %2")
            .arg(qt.metadata, fast.metadata);
    }
    if (qt.warnings != fast.warnings) {
        return QStringLiteral("warnings differ:\n  Qt   %1\n  fast %2")
            .arg(qt.warnings.join(u'|'), fast.warnings.join(u'|'));
    }
    return QString();
}

} // namespace Detail

/// Both readings of the body as a list of T and as one T.
template<class T> ReaderDifference readerDifference(const QByteArray &body)
{
    ReaderDifference result;
    const quint64 before = Internal::FastReader::answersRead();
    result.difference = Detail::compare<QList<T>>(
        [&body] { return Internal::AnswerReading::list<T>(QByteArray(body)); });
    if (result.difference.isEmpty()) {
        const QString item = Detail::compare<T>(
            [&body] { return Internal::AnswerReading::item<T>(QByteArray(body)); });
        if (!item.isEmpty()) {
            result.difference = QStringLiteral("read as one record: ") + item;
        }
    } else {
        result.difference = QStringLiteral("read as a list: ") + result.difference;
    }
    result.readFast = Internal::FastReader::answersRead() != before;
    return result;
}

} // namespace Sorvane::Test

#endif
