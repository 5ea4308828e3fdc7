// Many jobs at once, bounded to a few seconds: a thousand in flight on one thread, eight threads
// with a provider and an event loop each, a server that closes connections here and there, and
// the shared categories request under a hundred callers per thread. Every finished() arrives
// exactly once and every result is the one its answer holds. benchmarks/load runs the same with
// larger counts.

#include "loadrun.h"
#include "strictsuite.h"

#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test::Load;

namespace {

constexpr int TimeoutMs = 60000;

QByteArray describe(const Tally &tally)
{
    return QStringLiteral(
               "started %1, once %2, twice %3, right %4, failed by a close %5, wrong %6, lost %7")
        .arg(tally.started)
        .arg(tally.finishedOnce)
        .arg(tally.finishedTwice)
        .arg(tally.right)
        .arg(tally.failedByClose)
        .arg(tally.wrong)
        .arg(tally.lost)
        .toUtf8();
}

/// Every job finished exactly once with its own answer's result; where the server closes
/// connections, a job may also end in a reported TransportError, never in a wrong result.
bool sound(const Tally &tally, int jobs, bool randomCloses)
{
    return tally.started == jobs && tally.finishedOnce == jobs && tally.lost == 0 &&
           tally.wrong == 0 && (randomCloses || tally.right == jobs) &&
           tally.right + tally.failedByClose == jobs;
}

} // namespace

class LoadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.listenInThread()); }
    void init()
    {
        Sorvane::Test::failOnUnexpectedWarnings();
        m_server.clearRoutes();
        m_server.clearRequests();
    }
    void inFlightOnOneThread_data();
    void inFlightOnOneThread();
    void threadsWithTheirOwnProvider_data();
    void threadsWithTheirOwnProvider();
    void sharedCategoriesOnThreads();

private:
    QUrl baseUrl() const { return m_server.url(QStringLiteral("ocs/v1/")); }

    OcsServer m_server;
};

void LoadTest::inFlightOnOneThread_data()
{
    QTest::addColumn<bool>("randomCloses");
    QTest::newRow("keep-alive") << false;
    QTest::newRow("connections closed here and there") << true;
}

void LoadTest::inFlightOnOneThread()
{
    QFETCH(bool, randomCloses);
    routeContent(m_server, randomCloses);
    QtPlatformDependent platform;
    Provider provider = loadProvider(&platform, baseUrl());

    const Tally tally = runContentJobs(provider, 0, 1000, randomCloses, TimeoutMs);
    QVERIFY2(sound(tally, 1000, randomCloses), describe(tally).constData());
}

void LoadTest::threadsWithTheirOwnProvider_data()
{
    QTest::addColumn<bool>("randomCloses");
    QTest::newRow("keep-alive") << false;
    QTest::newRow("connections closed here and there") << true;
}

void LoadTest::threadsWithTheirOwnProvider()
{
    QFETCH(bool, randomCloses);
    routeContent(m_server, randomCloses);

    const Tally tally = runOnThreads(baseUrl(), 8, 250, randomCloses, TimeoutMs);
    QVERIFY2(sound(tally, 2000, randomCloses), describe(tally).constData());
}

// One request per thread, every caller served by it.
void LoadTest::sharedCategoriesOnThreads()
{
    routeContent(m_server, false);
    QtPlatformDependent platform;

    const SharedTally tally = runSharedCategories(&platform, baseUrl(), 8, 100, TimeoutMs);
    QCOMPARE(tally.callers, 800);
    QCOMPARE(tally.finishedOnce, 800);
    QCOMPARE(tally.right, 800);
    QCOMPARE(tally.distinctJobs, 8);
    QCOMPARE(m_server.requestCount(), 8);
}

QTEST_GUILESS_MAIN(LoadTest)
#include "tst_load.moc"
