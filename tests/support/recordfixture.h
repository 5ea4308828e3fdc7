#ifndef SORVANE_TEST_RECORDFIXTURE_H
#define SORVANE_TEST_RECORDFIXTURE_H

// What the record suites share: a table of fields, each row a record's XML, the accessor to read
// and the value it must give.
//
//     void fields_data()
//     {
//         addFieldColumns();
//         fieldRow<Category>("id", "<category><id>7</id></category>", &Category::id, u"7"_s);
//     }
//     void fields() { checkFieldRow(); }

#include "jobfixture.h"

#include <functional>
#include <QString>
#include <QTest>
#include <QVariant>

namespace Sorvane::Test {

/// The records a list job delivers from the local server; `metadata` receives the job's metadata.
template<class T> QList<T> fetchList(ListJob<T> *job, Metadata *metadata = nullptr)
{
    QList<T> items;
    const JobOutcome outcome = runList(job, items);
    if (metadata) {
        *metadata = outcome.metadata;
    }
    return items;
}

/// The record an item job delivers from the local server; `metadata` receives the job's
/// metadata.
template<class T> T fetchItem(ItemJob<T> *job, Metadata *metadata = nullptr)
{
    T result;
    const JobOutcome outcome =
        runJob<ItemJob<T>>(job, [&result](ItemJob<T> *done) { result = done->result(); });
    if (metadata) {
        *metadata = outcome.metadata;
    }
    return result;
}

/// The records of type T that a document with this data section gives, read by T::Parser.
template<class T> QList<T> readRecords(const QString &data, Metadata *metadata = nullptr)
{
    typename T::Parser parser;
    const QList<T> records = parser.parseList(ocsDocument(data));
    if (metadata) {
        *metadata = parser.metadata();
    }
    return records;
}

/// The first record of that document, or a default record.
template<class T> T readRecord(const QString &data) { return readRecords<T>(data).value(0); }

/// Reads a record from its XML and gives one of its fields as a QVariant.
using FieldReading = std::function<QVariant(const QString &xml)>;

} // namespace Sorvane::Test

Q_DECLARE_METATYPE(Sorvane::Test::FieldReading)

namespace Sorvane::Test {

inline void addFieldColumns()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<FieldReading>("reading");
    QTest::addColumn<QVariant>("expected");
}

/// A row: the record read from `xml` (one record element) gives `expected` through `get`, a
/// member function or any callable taking the record.
template<class T, class Get, class Value>
void fieldRow(const char *name, const QString &xml, Get get, const Value &expected)
{
    const FieldReading reading = [get](const QString &text) {
        return QVariant::fromValue(std::invoke(get, readRecord<T>(text)));
    };
    QTest::newRow(name) << xml << reading << QVariant::fromValue(expected);
}

template<class T, class Get, class Value>
void fieldRow(const char *name, const char *xml, Get get, const Value &expected)
{
    fieldRow<T>(name, QString::fromUtf8(xml), get, expected);
}

inline void checkFieldRow()
{
    QFETCH(QString, xml);
    QFETCH(FieldReading, reading);
    QFETCH(QVariant, expected);
    QCOMPARE(reading(xml), expected);
}

} // namespace Sorvane::Test

#endif
