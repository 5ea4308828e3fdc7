#ifndef SORVANE_CLI_RECORDS_H
#define SORVANE_CLI_RECORDS_H

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

class QDate;
class QDateTime;
class QUrl;

namespace Sorvane {
class Category;
class Comment;
class Content;
class DownloadDescription;
class DownloadItem;
class Distribution;
class HomePageType;
class KnowledgeBaseEntry;
class License;
class Metadata;
class Provider;
} // namespace Sorvane

namespace SorvaneCli {

// The records as JSON objects: one member per field, named after the field's accessor, so that
// --json shows everything the library read and the tables pick their columns from the same
// objects.

QJsonObject toJson(const Sorvane::Provider &provider);
QJsonObject toJson(const Sorvane::Metadata &metadata);
QJsonObject toJson(const Sorvane::Category &category);
QJsonObject toJson(const Sorvane::License &license);
QJsonObject toJson(const Sorvane::Distribution &distribution);
QJsonObject toJson(const Sorvane::HomePageType &type);
QJsonObject toJson(const Sorvane::Content &content);
QJsonObject toJson(const Sorvane::DownloadDescription &download);
QJsonObject toJson(Sorvane::DownloadItem item);
QJsonObject toJson(const Sorvane::Comment &comment);
QJsonObject toJson(const Sorvane::KnowledgeBaseEntry &entry);

// The values of the JSON objects: a date, time or address the provider did not send is null.
QJsonValue jsonDateTime(const QDateTime &value);
QJsonValue jsonDate(const QDate &value);
QJsonValue jsonUrl(const QUrl &value);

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

template<class T> QJsonArray toJsonArray(const QList<T> &records)
{
    return jsonArray(records, [](const T &record) { return toJson(record); });
}

} // namespace SorvaneCli

#endif
