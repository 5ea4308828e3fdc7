// An item's "created" and "changed" as the local zone sees them. CTest runs this suite once per
// zone (TZ set for each run): a text with an offset is the same instant and keeps its offset in
// every zone, a text without one is local time.

#include "recordfixture.h"
#include "strictsuite.h"
#include <Sorvane/content.h>

#include <QTest>
#include <QTimeZone>

using namespace Sorvane;
using namespace Sorvane::Test;
using namespace Qt::StringLiterals;

namespace {

// Small XML texts are read into Content records, and created() and updated() are compared with
// QDateTime values from the three helpers below, one for each way of stating the zone. dates()
// holds fixed expectations, including the fallback from one date to the other,
// readAsTheIsoReadingReads() takes Qt's own ISO parser as its reference, and
// sameInstantInEveryZone() pins one absolute number of seconds. QDateTime equality compares
// instants only, so the tests compare time spec and offset separately.
QDateTime local(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::LocalTime);
}

// The offset is in seconds east of UTC, so +02:00 is 7200 and -05:00 is -18000.
QDateTime withOffset(int year, int month, int day, int hour, int minute, int second, int offset)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::OffsetFromUTC,
                     offset);
}

// Qt::UTC is a time spec of its own, different from an offset of 0, and the tests compare the spec
// too.
QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

} // namespace

class ContentDatesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The suite is only worth something in the zone CTest names.
        QVERIFY(!qEnvironmentVariableIsEmpty("TZ"));
        // The zone goes into the log so that the output of the runs can be told apart.
        qInfo("local zone %s", QTimeZone::systemTimeZoneId().constData());
    }
    // QtTest calls init() before every data row, so the rule on warnings applies to each row.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }

    void dates_data();
    void dates();
    void readAsTheIsoReadingReads_data();
    void readAsTheIsoReadingReads();
    void sameInstantInEveryZone();
};

// The children are placed inside a content element. Most rows give only a created date and expect
// it in both result columns, because updated() falls back to created() when there is no readable
// change date.
void ContentDatesTest::dates_data()
{
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<QDateTime>("created");
    QTest::addColumn<QDateTime>("updated");

    const QDateTime tenOClock = local(2010, 1, 1, 10, 0, 0);
    QTest::newRow("Z: UTC") << QByteArray("<created>2010-01-01T10:00:00Z</created>")
                            << utc(2010, 1, 1, 10, 0, 0) << utc(2010, 1, 1, 10, 0, 0);
    // Two different dates with offsets of opposite sign show that neither the values nor the
    // offsets are mixed up: 2 * 3600 = 7200 and -5 * 3600 = -18000.
    QTest::newRow("offsets kept") << QByteArray("<created>2009-10-12T11:43:53+02:00</created>"
                                                "<changed>2009-10-13T00:00:00-05:00</changed>")
                                  << withOffset(2009, 10, 12, 11, 43, 53, 7200)
                                  << withOffset(2009, 10, 13, 0, 0, 0, -18000);
    // +0530 is 5 * 3600 + 30 * 60 = 19800 seconds.
    QTest::newRow("offset without a colon")
        << QByteArray("<created>2009-10-12T11:43:53+0530</created>")
        << withOffset(2009, 10, 12, 11, 43, 53, 19800)
        << withOffset(2009, 10, 12, 11, 43, 53, 19800);
    QTest::newRow("no offset: local time")
        << QByteArray("<created>2010-01-01T10:00:00</created>") << tenOClock << tenOClock;
    // In a zone with daylight saving time the offset in July differs from that in January, so a
    // reader that applied one fixed local offset would fail here.
    QTest::newRow("summer, no offset: local time")
        << QByteArray("<created>2010-07-01T10:00:00</created>") << local(2010, 7, 1, 10, 0, 0)
        << local(2010, 7, 1, 10, 0, 0);
    QTest::newRow("fractions kept")
        << QByteArray("<created>2010-01-01T10:00:00.750</created>")
        << local(2010, 1, 1, 10, 0, 0, 750) << local(2010, 1, 1, 10, 0, 0, 750);
    QTest::newRow("space for T") << QByteArray("<created>2010-01-01 10:00:00</created>")
                                 << tenOClock << tenOClock;
    QTest::newRow("no seconds") << QByteArray("<created>2010-01-01T10:00</created>") << tenOClock
                                << tenOClock;
    QTest::newRow("no seconds, Z") << QByteArray("<created>2010-01-01T10:00Z</created>")
                                   << utc(2010, 1, 1, 10, 0, 0) << utc(2010, 1, 1, 10, 0, 0);
    // startOfDay() asks the zone for the first moment of the day, which is not 00:00 on every date
    // in every zone.
    const QDateTime startOfDay = QDate(2010, 1, 1).startOfDay();
    QTest::newRow("date only") << QByteArray("<created>2010-01-01</created>") << startOfDay
                               << startOfDay;
    // The change date stands before the creation date in the XML, so the fallback cannot rely on
    // created having been read first.
    QTest::newRow("unreadable change falls back")
        << QByteArray("<changed>yesterday</changed><created>2010-01-01T10:00:00</created>")
        << tenOClock << tenOClock;
    QTest::newRow("day first") << QByteArray("<created>12.10.2009 11:43</created>") << QDateTime()
                               << QDateTime();
    // A bare number is not taken as a date, although this one is the instant that the last test
    // expects in seconds.
    QTest::newRow("seconds since the epoch")
        << QByteArray("<created>1255340633</created>") << QDateTime() << QDateTime();
    QTest::newRow("out of range") << QByteArray("<created>2010-13-45T25:61:00</created>")
                                  << QDateTime() << QDateTime();
    QTest::newRow("empty") << QByteArray("<created/><changed></changed>") << QDateTime()
                           << QDateTime();
    QTest::newRow("none") << QByteArray() << QDateTime() << QDateTime();
}

void ContentDatesTest::dates()
{
    QFETCH(QByteArray, children);
    QFETCH(QDateTime, created);
    QFETCH(QDateTime, updated);

    const Content content =
        readRecord<Content>(QString::fromUtf8("<content><id>1</id>" + children + "</content>"));
    QCOMPARE(content.created(), created);
    // An unreadable text has to give a null date-time, not one that is merely invalid, such as one
    // that kept a readable part.
    QCOMPARE(content.created().isNull(), created.isNull());
    // 10:00Z and 11:00+01:00 compare equal as instants. Only the spec and the offset show whether
    // the form in the text was kept.
    QCOMPARE(content.created().timeSpec(), created.timeSpec());
    QCOMPARE(content.created().offsetFromUtc(), created.offsetFromUtc());
    QCOMPARE(content.updated(), updated);
    QCOMPARE(content.updated().timeSpec(), updated.timeSpec());
    QCOMPARE(content.updated().offsetFromUtc(), updated.offsetFromUtc());
}

void ContentDatesTest::readAsTheIsoReadingReads_data()
{
    // The list mixes valid texts with near misses, such as 29 February in 2010 and in the leap
    // year 2012, or minute 60. No row states its result, so a new form can be added as text alone.
    QTest::addColumn<QString>("text");
    // The common forms and their neighbours: each reads as QDateTime::fromString(text,
    // Qt::ISODate) reads it.
    for (const char *text : {
             "2009-10-12T11:43:53+02:00",   "2009-10-12t11:43:53z",
             "2009-10-12 11:43:53-00:00",   "2009-10-12T11:43:53+00:00",
             "2009-10-12T11:43:53-23:59",   "2009-10-12T11:43:53+24:00",
             "2009-10-12T11:43:53+02:60",   "2009-10-12T11:43:53+02:0x",
             "2009-10-12T11:43:53+02-00",   "2009-10-12T24:00:00+01:00",
             "2009-10-12T23:59:60+01:00",   "2009-10-12T23:60:00Z",
             "2010-02-29T10:00:00+01:00",   "2012-02-29T10:00:00+01:00",
             "0000-01-01T10:00:00Z",        "9999-12-31T23:59:59-12:00",
             "2009-1a-12T11:43:53Z",        "2009/10/12T11:43:53+02:00",
             "2009-10-12X11:43:53+02:00",   "2009-10-12T11.43.53+02:00",
             "2009-10-12T11:43:53.5+02:00", "2009-10-12T11:43:53Q",
             "2009-10-12T11:43:53",         "2009-10-12 00:00:00",
         }) {
        // The text is also the row's name, so a failure shows the input that caused it.
        QTest::newRow(text) << QString::fromLatin1(text);
    }
}

void ContentDatesTest::readAsTheIsoReadingReads()
{
    QFETCH(QString, text);
    // The expectation is worked out at run time, so it follows the Qt version and the local zone
    // in use.
    const QDateTime expected = QDateTime::fromString(text, Qt::ISODate);
    const Content content =
        readRecord<Content>(u"<content><created>"_s + text + u"</created></content>"_s);
    const QDateTime created = content.created();
    QCOMPARE(created, expected);
    // Validity is compared on its own, and the date and time parts below as well, so that two
    // unreadable results must also agree in what they contain.
    QCOMPARE(created.isValid(), expected.isValid());
    QCOMPARE(created.timeSpec(), expected.timeSpec());
    QCOMPARE(created.offsetFromUtc(), expected.offsetFromUtc());
    QCOMPARE(created.date(), expected.date());
    QCOMPARE(created.time(), expected.time());
}

void ContentDatesTest::sameInstantInEveryZone()
{
    const Content content = readRecord<Content>(
        QStringLiteral("<content><created>2009-10-12T11:43:53+02:00</created></content>"));
    // 1255340633 seconds after the epoch, whatever TZ says.
    QCOMPARE(content.created().toSecsSinceEpoch(), Q_INT64_C(1255340633));
    // 11:43:53 at +02:00 is 09:43:53 UTC.
    QCOMPARE(content.created().toUTC(), utc(2009, 10, 12, 9, 43, 53));
}

// Reading dates needs no window system, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(ContentDatesTest)

#include "tst_contentdates.moc"
