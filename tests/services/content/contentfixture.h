#ifndef SORVANE_TEST_CONTENTFIXTURE_H
#define SORVANE_TEST_CONTENTFIXTURE_H

// What the content record suites add to the shared record-field table: the rows of equality and
// debug output that every record's table ends with.

#include "recordfixture.h"

#include <QDebug>
#include <QString>

namespace Sorvane::Test {

/// The record's debug output, as qDebug() would print it.
template<class T> QString debugText(const T &record)
{
    QString text;
    QDebug(&text) << record;
    return text;
}

/// Rows that every field table ends with: a record equals one read from the same XML (no shared
/// data) and differs from a default record; its debug output names every field.
template<class T> void identityRows(const char *xml, const QString &debug)
{
    const QString text = QString::fromUtf8(xml);
    fieldRow<T>(
        "equal to the same record read again", text,
        [text](const T &record) {
            const T again = readRecord<T>(text);
            return record == again && !(record != again);
        },
        true);
    fieldRow<T>(
        "not equal to a default record", text,
        [](const T &record) { return record == T() || !(record != T()); }, false);
    fieldRow<T>("debug output", text, &debugText<T>, debug);
}

} // namespace Sorvane::Test

#endif
