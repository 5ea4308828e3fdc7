// Date-times with a UTC offset, read as the UTC instant they denote.

#include "strictsuite.h"
#include "timestamp_p.h"

#include <QTest>
#include <QTimeZone>

using namespace Sorvane;

// Checks Sorvane::readUtcTimestamp() from two sides: tables of texts with hand-written instants,
// and a sweep over field boundaries in which Qt's own ISO parser supplies the expected value. Qt
// Test runs each _data function first and then the function it is named for once per row, with the
// columns fetched by name. An offset that cannot be used is expected to leave the written fields
// standing as UTC, while a text without a usable date must give an invalid QDateTime.
class TimestampTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row as well as before each test function.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void readUtcTimestamp_data();
    void readUtcTimestamp();
    void unreadable_data();
    void unreadable();
    void plainFormsReadAsWritten();
};

void TimestampTest::readUtcTimestamp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc");

    QTest::newRow("+02:00") << QStringLiteral("2024-05-06T10:20:30+02:00")
                            << QStringLiteral("2024-05-06T08:20:30");
    // Four digits without a colon split into hours and minutes: 10:20 minus 5:30 is 04:50.
    QTest::newRow("+0530") << QStringLiteral("2024-05-06T10:20:30+0530")
                           << QStringLiteral("2024-05-06T04:50:30");
    QTest::newRow("day changes") << QStringLiteral("2024-05-06T00:30:00+01:00")
                                 << QStringLiteral("2024-05-05T23:30:00");
    QTest::newRow("+2") << QStringLiteral("2024-05-06T10:20:30+2")
                        << QStringLiteral("2024-05-06T08:20:30");
    // From here to the overflowing row the offset is malformed. The result must still be valid,
    // with the offset dropped and not half applied.
    QTest::newRow("three colon pieces")
        << QStringLiteral("2024-05-06T10:20:30+02:00:00") << QStringLiteral("2024-05-06T10:20:30");
    QTest::newRow("two plus signs")
        << QStringLiteral("2024-05-06T10:20:30+02+00") << QStringLiteral("2024-05-06T10:20:30");
    QTest::newRow("letters") << QStringLiteral("2024-05-06T10:20:30+ab:cd")
                             << QStringLiteral("2024-05-06T10:20:30");
    // Eleven digits of hours do not fit a 32-bit int, so a wrapped value must not shift the time.
    QTest::newRow("overflowing hours") << QStringLiteral("2024-05-06T10:20:30+99999999999:00")
                                       << QStringLiteral("2024-05-06T10:20:30");
    QTest::newRow("no offset") << QStringLiteral("2024-05-06T10:20:30")
                               << QStringLiteral("2024-05-06T10:20:30");
    // The minus also separates the date's fields, so only one after the time may count as a sign.
    // West of UTC the offset is added: 10:20 becomes 13:20.
    QTest::newRow("-03:00") << QStringLiteral("2024-05-06T10:20:30-03:00")
                            << QStringLiteral("2024-05-06T13:20:30");
    QTest::newRow("-0300") << QStringLiteral("2024-05-06T10:20:30-0300")
                           << QStringLiteral("2024-05-06T13:20:30");
    // The sign covers the minutes too: 10:20 plus 5:30 is 15:50, whereas negating the hours alone
    // would give 14:50.
    QTest::newRow("-0530") << QStringLiteral("2024-05-06T10:20:30-0530")
                           << QStringLiteral("2024-05-06T15:50:30");
    QTest::newRow("-3") << QStringLiteral("2024-05-06T10:20:30-3")
                        << QStringLiteral("2024-05-06T13:20:30");
    QTest::newRow("negative, day changes")
        << QStringLiteral("2024-05-06T22:00:00-0400") << QStringLiteral("2024-05-07T02:00:00");
    QTest::newRow("negative with fraction") << QStringLiteral("2024-05-06T10:20:30.250-01:00")
                                            << QStringLiteral("2024-05-06T11:20:30.250");
    // The last "-06" is the day here and must not be taken for an offset of six hours.
    QTest::newRow("date only") << QStringLiteral("2024-05-06")
                               << QStringLiteral("2024-05-06T00:00:00");
    // Qt::ISODate also reads a space between date and time; the offset must count all the same.
    QTest::newRow("space, +02:00")
        << QStringLiteral("2024-05-06 10:20:30+02:00") << QStringLiteral("2024-05-06T08:20:30");
    QTest::newRow("space, -03:00")
        << QStringLiteral("2024-05-06 10:20:30-03:00") << QStringLiteral("2024-05-06T13:20:30");
    // Times that do not exist in zones that put their clocks forward then (the suite also runs
    // under such zones): the text's own fields count, not the machine's local time.
    QTest::newRow("in a gap of local time")
        << QStringLiteral("2024-03-31T02:30:00") << QStringLiteral("2024-03-31T02:30:00");
    QTest::newRow("in a gap, with offset")
        << QStringLiteral("2024-03-31T02:30:00+01:00") << QStringLiteral("2024-03-31T01:30:00");
    QTest::newRow("in a gap, with fraction")
        << QStringLiteral("2024-03-31T02:30:00.500") << QStringLiteral("2024-03-31T02:30:00.500");
    QTest::newRow("in a gap, US") << QStringLiteral("2024-03-10 02:15:00-0500")
                                  << QStringLiteral("2024-03-10T07:15:00");
}

void TimestampTest::readUtcTimestamp()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);

    const QDateTime result = Sorvane::readUtcTimestamp(text);
    QVERIFY(result.isValid());
    // Compared separately because QDateTime's equality looks at the instant only, so a result in
    // another zone would pass the next check.
    QCOMPARE(result.timeZone(), QTimeZone::utc());
    // Without the Z, Qt would read the expected text as local time and the row would depend on the
    // machine's zone.
    QCOMPARE(result, QDateTime::fromString(utc + u'Z', Qt::ISODateWithMs));
    // The output ends in milliseconds and a Z; cutting it to the length of the expected text lets
    // rows with and without a fraction share this check.
    QCOMPARE(result.toString(Qt::ISODateWithMs).left(utc.size()), utc);
}

void TimestampTest::unreadable_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("words") << QStringLiteral("yesterday");
    QTest::newRow("only an offset") << QStringLiteral("+02:00");
    // A well-formed offset must not rescue month 13 and day 45.
    QTest::newRow("bad date with offset") << QStringLiteral("2024-13-45T10:20:30+02:00");
    QTest::newRow("bad date with negative offset") << QStringLiteral("2024-13-45T10:20:30-02:00");
}

void TimestampTest::unreadable()
{
    QFETCH(QString, text);
    QVERIFY(!Sorvane::readUtcTimestamp(text).isValid());
}

// The form servers send is read without QDateTime's parser: on every boundary of its fields it
// reads what Qt::ISODate reads of the same text in UTC, and nothing where that reads nothing.
void TimestampTest::plainFormsReadAsWritten()
{
    int read = 0;
    // 2023 and 2024 put 29 February on both sides of the leap year rule, 2000 is a leap century,
    // and QDate has no year 0.
    for (const char *year : {"0000", "0001", "1970", "2000", "2023", "2024", "9999"}) {
        for (const char *month : {"00", "01", "02", "12", "13"}) {
            for (const char *day : {"00", "01", "28", "29", "30", "31", "32"}) {
                for (const char *hour : {"00", "23", "24"}) {
                    for (const char *minute : {"00", "59", "60"}) {
                        for (const char *second : {"00", "59", "60"}) {
                            for (const char separator : {'T', ' '}) {
                                const QString text =
                                    QString::asprintf("%s-%s-%s%c%s:%s:%s", year, month, day,
                                                      separator, hour, minute, second);
                                const QDateTime expected =
                                    QDateTime::fromString(text + QLatin1Char('Z'), Qt::ISODate);
                                const QDateTime result = Sorvane::readUtcTimestamp(text);
                                QVERIFY2(result.isValid() == expected.isValid(), qPrintable(text));
                                if (expected.isValid()) {
                                    QCOMPARE(result, expected);
                                    QCOMPARE(result.timeZone(), QTimeZone::utc());
                                    ++read;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    // Guards against a sweep in which both parsers reject nearly everything. The years hold 74
    // real dates; with hours 00 and 23, minutes and seconds 00 and 59, and two separators, that
    // gives at least 1184 valid texts.
    QVERIFY(read > 1000);
}

QTEST_APPLESS_MAIN(TimestampTest)
#include "tst_timestamp.moc"
