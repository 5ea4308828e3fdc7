// Addresses and date-times kept in their read form give, compare and print exactly what the
// eager Qt reading gives. CTest runs the suite in UTC and again in a zone with summer time.

#include "lazyvalues_p.h"
#include "strictsuite.h"

#include <atomic>
#include <memory>
#include <QDebug>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <vector>

using namespace Sorvane::Internal;

namespace {

// The QDebug is a temporary, destroyed at the end of its statement, so the text is complete when
// it is returned.
template<class T> QString debugText(const T &value)
{
    QString text;
    QDebug(&text) << value;
    return text;
}

// Valid and unreadable texts stand side by side. No expected value is written down: whatever Qt's
// own reading gives is the measure, so a new text can be added without working out its result.
const QStringList &dateTexts()
{
    static const QStringList texts = {
        QStringLiteral("2021-03-14T10:20:30"),
        QStringLiteral("2021-03-14t10:20:30"),
        QStringLiteral("2021-03-14 10:20:30"),
        QStringLiteral("2021-03-14T10:20:30Z"),
        QStringLiteral("2021-03-14T10:20:30z"),
        QStringLiteral("2021-03-14T10:20:30+02:00"),
        QStringLiteral("2021-03-14T10:20:30-05:30"),
        QStringLiteral("2021-03-14T10:20:30+0200"),
        QStringLiteral("2021-03-14T10:20:30.250"),
        QStringLiteral("2021-03-14T10:20"),
        QStringLiteral("2021-03-14T24:00:00"),
        QStringLiteral("2021-03-14T23:59:60"),
        QStringLiteral("2021-03-14"),
        QStringLiteral("2021-02-30T10:20:30"),
        // Where the clocks go forward and back in central Europe.
        QStringLiteral("2024-03-31T02:30:00"),
        QStringLiteral("2024-10-27T02:30:00"),
        QStringLiteral("2024-03-31"),
        QStringLiteral("0000-01-01T00:00:00"),
        QStringLiteral("9999-12-31T23:59:59"),
        QStringLiteral("2021-03-14T10:20:30+25:00"),
        QStringLiteral("not a date"),
        QStringLiteral("2021-03-14Tab:cd:ef"),
        QString(),
    };
    return texts;
}

// The empty text and the null one are separate entries, since a QString tells them apart and a
// kept text could treat them differently.
const QStringList &urlTexts()
{
    static const QStringList texts = {
        QStringLiteral("https://files.example.test/icons/a.png"),
        QStringLiteral("http://host.example.test/a b?c=d e#f"),
        QStringLiteral("/relative/path"),
        QStringLiteral("%zz%41"),
        QStringLiteral("http://[::1]:8080/x"),
        QStringLiteral("http://host.example.test:99999/"),
        QStringLiteral("http://caf\u00e9.example.test/\u2014"),
        QStringLiteral("mailto:someone@example.test"),
        QStringLiteral("  http://host.example.test/  "),
        QStringLiteral(""),
        QString(),
    };
    return texts;
}

// Everything of the value an application can tell apart.
QString dateTimeParts(const QDateTime &value)
{
    // QDateTime's == compares instants and would take a local time for its UTC reading, so the
    // time spec and the offset are written out as well. For an invalid value the offset and the
    // milliseconds are put down as 0, and the other fields have to tell such values apart.
    return value.toString(Qt::ISODateWithMs) + u'|' + QString::number(int(value.timeSpec())) +
           u'|' + QString::number(value.isValid() ? value.offsetFromUtc() : 0) + u'|' +
           QString::number(value.isValid() ? value.toMSecsSinceEpoch() : 0) + u'|' +
           QString::number(value.isNull()) + u'|' + debugText(value);
}

// The error string is part of the comparison, so two invalid URLs match only if they also give the
// same reason.
QString urlParts(const QUrl &url)
{
    return url.toString() + u'|' + QString::number(url.isValid()) + u'|' +
           QString::number(url.isEmpty()) + u'|' + url.errorString() + u'|' + debugText(url);
}

} // namespace

// The two _asThe..._ style tests read each text twice, eagerly by Qt and through the lazy class,
// and compare everything that can be told apart. The ...ComparesAsItsValue() tests turn to == and
// !=, and sameValueFromEveryThread() repeats the reading from several threads at once.
class LazyValuesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Several texts name no zone, so the instant they stand for depends on this one. The log line
    // tells which zone a failing run used.
    void initTestCase() { qInfo("local zone %s", QTimeZone::systemTimeZoneId().constData()); }
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }

    void dateTimeAsTheIsoReading_data();
    void dateTimeAsTheIsoReading();
    void dateTimeComparesAsItsValue();
    void urlAsTheTolerantReading_data();
    void urlAsTheTolerantReading();
    void urlComparesAsItsValue();
    void sameValueFromEveryThread();
};

void LazyValuesTest::dateTimeAsTheIsoReading_data()
{
    QTest::addColumn<QString>("text");
    for (const QString &text : dateTexts()) {
        QTest::newRow(text.isNull() ? "null" : qPrintable(text)) << text;
    }
}

void LazyValuesTest::dateTimeAsTheIsoReading()
{
    QFETCH(QString, text);
    const QDateTime eager = QDateTime::fromString(text, Qt::ISODate);
    const LazyDateTime lazy = LazyDateTime::fromIsoText(text);
    QCOMPARE(dateTimeParts(lazy.toDateTime()), dateTimeParts(eager));
    QCOMPARE(debugText(lazy), debugText(eager));
    QCOMPARE(lazy.isNull(), eager.isNull());
    // Compares a value kept as text with one kept as a QDateTime. This has to hold for unreadable
    // texts too, where both sides are invalid.
    QVERIFY(lazy == LazyDateTime(eager));
    // What a setter stores is kept as it is.
    QCOMPARE(dateTimeParts(LazyDateTime(eager).toDateTime()), dateTimeParts(eager));
}

void LazyValuesTest::dateTimeComparesAsItsValue()
{
    // The same instant written in two zones, and a local time against its UTC reading.
    const auto read = [](const char *text) {
        return LazyDateTime::fromIsoText(QString::fromLatin1(text));
    };
    // 10:20:30 at two hours ahead of UTC is 08:20:30 UTC, so the texts differ and the instants do
    // not.
    QVERIFY(read("2021-03-14T10:20:30+02:00") == read("2021-03-14T08:20:30Z"));
    // The same clock digits, but two hours apart.
    QVERIFY(read("2021-03-14T10:20:30+02:00") != read("2021-03-14T10:20:30Z"));
    const QDateTime local =
        QDateTime::fromString(QStringLiteral("2021-03-14T10:20:30"), Qt::ISODate);
    // toUTC() changes the time spec and keeps the instant, so this holds in whatever zone the
    // suite runs.
    QVERIFY(read("2021-03-14T10:20:30") == LazyDateTime(local.toUTC()));
    QVERIFY(read("2021-03-14T10:20:30") != read("2021-03-14T10:20:31"));
    QVERIFY(LazyDateTime() == LazyDateTime(QDateTime()));
}

void LazyValuesTest::urlAsTheTolerantReading_data()
{
    QTest::addColumn<QString>("text");
    for (const QString &text : urlTexts()) {
        // qPrintable() gives the same empty string for a null text and for an empty one, so the
        // null row needs a name of its own.
        QTest::newRow(text.isNull() ? "null" : qPrintable(text)) << text;
    }
}

void LazyValuesTest::urlAsTheTolerantReading()
{
    QFETCH(QString, text);
    const QUrl eager(text, QUrl::TolerantMode);
    const LazyUrl lazy = LazyUrl::fromText(text);
    QCOMPARE(urlParts(lazy.toUrl()), urlParts(eager));
    QCOMPARE(debugText(lazy), debugText(eager));
    QCOMPARE(lazy.isEmpty(), eager.isEmpty());
    QVERIFY(lazy == LazyUrl(eager));
    // A URL put in as a value has to come back unchanged, invalid ones included.
    QCOMPARE(urlParts(LazyUrl(eager).toUrl()), urlParts(eager));
}

void LazyValuesTest::urlComparesAsItsValue()
{
    // Two texts that the tolerant reading mends into one URL are equal, as the URLs are.
    const LazyUrl spaced = LazyUrl::fromText(QStringLiteral("http://host.example.test/a b"));
    // Tolerant parsing turns the space of the other text into %20, so both name the same path.
    const LazyUrl encoded = LazyUrl::fromText(QStringLiteral("http://host.example.test/a%20b"));
    // Checks the premise first: the plain URLs are equal, so the lazy ones have to be.
    QCOMPARE(spaced.toUrl(), encoded.toUrl());
    QVERIFY(spaced == encoded);
    QVERIFY(spaced != LazyUrl::fromText(QStringLiteral("http://host.example.test/a")));
    QVERIFY(LazyUrl() == LazyUrl::fromText(QString()));
}

void LazyValuesTest::sameValueFromEveryThread()
{
    // Records are shared between threads: every thread turns the same kept values into the value
    // the eager reading gave here, at the same time.
    std::vector<LazyDateTime> dates;
    QStringList expectedDates;
    for (const QString &text : dateTexts()) {
        dates.push_back(LazyDateTime::fromIsoText(text));
        // The expected strings are made in this thread before any worker starts. From then on the
        // workers just read the vectors and lists.
        expectedDates.append(dateTimeParts(QDateTime::fromString(text, Qt::ISODate)));
    }
    std::vector<LazyUrl> urls;
    QStringList expectedUrls;
    for (const QString &text : urlTexts()) {
        urls.push_back(LazyUrl::fromText(text));
        expectedUrls.append(urlParts(QUrl(text, QUrl::TolerantMode)));
    }
    // The one object the workers write to, hence atomic.
    std::atomic<int> differences{0};
    std::vector<std::unique_ptr<QThread>> threads;
    // 8 threads of 50 rounds read each kept value 400 times. With 23 date texts and 11 URLs that
    // makes 13600 comparisons.
    for (int t = 0; t < 8; ++t) {
        // Everything is captured by reference, so the locals must outlive the threads; the wait()
        // loop below sees to that.
        threads.emplace_back(QThread::create([&] {
            for (int round = 0; round < 50; ++round) {
                for (size_t i = 0; i < dates.size(); ++i) {
                    if (dateTimeParts(dates[i].toDateTime()) != expectedDates.at(qsizetype(i))) {
                        // Counted rather than compared with QCOMPARE, whose failure would merely
                        // return from this lambda, inside a worker thread.
                        ++differences;
                    }
                }
                for (size_t i = 0; i < urls.size(); ++i) {
                    if (urlParts(urls[i].toUrl()) != expectedUrls.at(qsizetype(i))) {
                        ++differences;
                    }
                }
            }
        }));
        threads.back()->start();
    }
    for (const auto &thread : threads) {
        // Every thread has to be finished before the counter is read and before the captured
        // vectors go out of scope.
        QVERIFY(thread->wait());
    }
    QCOMPARE(differences.load(), 0);
}

QTEST_GUILESS_MAIN(LazyValuesTest)
#include "tst_lazyvalues.moc"
