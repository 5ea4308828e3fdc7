// --all on the paged commands of the sorvane program, against the demo provider: the records of
// every page in small pages are those of one large page, in the same order.

#include "clifixture.h"
#include "strictsuite.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

class CliAllPagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void initTestCase() { QVERIFY(m_demo.start()); }
    void cleanupTestCase() { m_demo.stop(); }

    void everyPage_data();
    void everyPage();
    void tableSaysHowManyAndDrawsNoProgressOnAPipe();
    void refused_data();
    void refused();

private:
    DemoProvider m_demo;
};

void CliAllPagesTest::everyPage_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("search") << QStringList{u"search"_s, u"--sort"_s, u"alpha"_s};
    QTest::newRow("comments") << QStringList{u"comments"_s, u"1"_s, u"1001"_s};
    QTest::newRow("kb search") << QStringList{u"kb"_s, u"search"_s};
    QTest::newRow("topics") << QStringList{u"topics"_s, u"3"_s};
    QTest::newRow("events") << QStringList{u"events"_s};
    QTest::newRow("friends") << QStringList{u"friends"_s, u"kaiaw"_s};
    QTest::newRow("people near") << QStringList{u"people"_s, u"--near"_s, u"52.52,13.405"_s,
                                                u"--distance"_s, u"2000"_s};
}

void CliAllPagesTest::everyPage()
{
    QFETCH(QStringList, command);
    const Run whole =
        m_demo.run(QStringList{u"--json"_s} + command + QStringList{u"--pagesize"_s, u"1000"_s});
    QCOMPARE(whole.status, 0);
    const QStringList expected = ids(whole.data());
    QVERIFY2(expected.size() >= 2, qPrintable(whole.out));

    const Run all = m_demo.run(QStringList{u"--json"_s} + command +
                               QStringList{u"--all"_s, u"--pagesize"_s, u"1"_s});
    QCOMPARE(all.status, 0);
    QCOMPARE(ids(all.data()), expected);
}

void CliAllPagesTest::tableSaysHowManyAndDrawsNoProgressOnAPipe()
{
    const Run all = m_demo.run({u"search"_s, u"--all"_s, u"--pagesize"_s, u"5"_s});
    QCOMPARE(all.status, 0);
    const int records = int(dataRecords(u"content.xml"_s, u"content"_s).size());
    QVERIFY2(all.out.contains(u"Items 1-%1 of %1 (page 0)."_s.arg(records)), qPrintable(all.out));
    QVERIFY(!all.out.contains(u"next: --page"_s));
    // stderr is a pipe here: no progress line and no control characters.
    QCOMPARE(all.err, QString());
}

void CliAllPagesTest::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("--all with --page")
        << QStringList{u"search"_s, u"--all"_s, u"--page"_s, u"2"_s} << u"leave out --page"_s;
    QTest::newRow("people by name")
        << QStringList{u"people"_s, u"--name"_s, u"a"_s, u"--all"_s} << u"--all goes with --near"_s;
    QTest::newRow("not a paged command")
        << QStringList{u"content"_s, u"1001"_s, u"--all"_s} << u"Unknown option 'all'"_s;
}

void CliAllPagesTest::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = m_demo.run(arguments);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(CliAllPagesTest)
#include "tst_cli_allpages.moc"
