#ifndef SORVANE_CLI_RECORDS_H
#define SORVANE_CLI_RECORDS_H

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

struct QMetaObject;

namespace Sorvane {
class Metadata;
class Provider;
} // namespace Sorvane

namespace SorvaneCli {

// The records as JSON objects: the library's JSON form of every property, named after the
// property's accessor, so that --json shows everything the library read and the tables pick their
// columns from the same objects. The few places where the program's documents depart from that
// form are one table in records.cpp.
QJsonObject recordJson(const QMetaObject &type, const void *record);

template<class T, class = decltype(&T::staticMetaObject)> QJsonObject recordJson(const T &record)
{
    return recordJson(T::staticMetaObject, &record);
}

template<class T> QJsonArray recordRows(const QList<T> &records)
{
    QJsonArray array;
    for (const T &record : records) {
        array.append(recordJson(record));
    }
    return array;
}

// The provider and the answer's outcome, which are no records: hand-made objects.
QJsonObject toJson(const Sorvane::Provider &provider);
QJsonObject toJson(const Sorvane::Metadata &metadata);

/// The records as a JSON array, each made an object by convert.
template<class T, class Convert> QJsonArray jsonArray(const QList<T> &records, Convert convert)
{
    QJsonArray array;
    for (const T &record : records) {
        array.append(convert(record));
    }
    return array;
}

/// The rows of a tree of records (comments and their answers, forums and their sub-forums):
/// each record's children follow it, their `member` text indented one step deeper.
template<class T, class Convert>
void appendTreeRows(const QList<T> &records, int depth, const QString &member, Convert convert,
                    QJsonArray &rows)
{
    for (const T &record : records) {
        QJsonObject row = convert(record);
        const QString marker =
            depth > 0 ? QString(2 * (depth - 1), u' ') + QStringLiteral("\u21b3 ") : QString();
        row.insert(member, QString(marker + row.value(member).toString()));
        rows.append(row);
        appendTreeRows(record.children(), depth + 1, member, convert, rows);
    }
}

} // namespace SorvaneCli

#endif
