// Many jobs at once against the local server, with large counts, each row as a ratio to a
// baseline measured in the same run (one thread with 1,000 jobs in flight, keep-alive):
// - 8 threads, each with its own provider and event loop, running JOBS jobs in flight;
// - the same while the server closes connections here and there (mid-body and after answers);
// - 100 callers of the shared categories request on each of 8 threads.
// Every finished() must arrive exactly once with the answer's result (or, where connections
// close, a reported TransportError); exits with 1 when one does not.

#include "loadrun.h"

#include <cstdio>
#include <QCoreApplication>
#include <QElapsedTimer>

using namespace Sorvane;
using namespace Sorvane::Test::Load;

namespace {

constexpr int TimeoutMs = 300000;

bool report(const char *row, const Tally &tally, int jobs, bool randomCloses, qint64 ms,
            double baselineJobsPerSecond)
{
    const double perSecond = ms > 0 ? 1000.0 * jobs / double(ms) : 0;
    const bool sound = tally.started == jobs && tally.finishedOnce == jobs && tally.lost == 0 &&
                       tally.wrong == 0 && (randomCloses || tally.right == jobs) &&
                       tally.right + tally.failedByClose == jobs;
    std::printf("%-48s %7d jobs %7lld ms %9.0f jobs/s  ratio %5.2f  right %d, failed by a close "
                "%d, wrong %d, twice %d, lost %d  %s\n",
                row, jobs, static_cast<long long>(ms), perSecond,
                baselineJobsPerSecond > 0 ? perSecond / baselineJobsPerSecond : 1.0, tally.right,
                tally.failedByClose, tally.wrong, tally.finishedTwice, tally.lost,
                sound ? "ok" : "FAILED");
    return sound;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int perThread = argc > 1 ? std::atoi(argv[1]) : 1000;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    OcsServer server;
    if (!server.listenInThread()) {
        std::fprintf(stderr, "cannot listen\n");
        return 2;
    }
    const QUrl baseUrl = server.url(QStringLiteral("ocs/v1/"));
    bool sound = true;
    QElapsedTimer clock;

    routeContent(server, false);
    QtPlatformDependent platform;
    Provider provider = loadProvider(&platform, baseUrl);
    clock.start();
    const Tally baseline = runContentJobs(provider, 0, 1000, false, TimeoutMs);
    const qint64 baselineMs = clock.elapsed();
    const double baselineRate = baselineMs > 0 ? 1000.0 * 1000 / double(baselineMs) : 0;
    sound &= report("baseline: 1 thread, 1,000 in flight", baseline, 1000, false, baselineMs, 0);

    clock.restart();
    const Tally threads = runOnThreads(baseUrl, 8, perThread, false, TimeoutMs);
    sound &= report("8 threads, own provider each", threads, 8 * perThread, false, clock.elapsed(),
                    baselineRate);

    server.clearRoutes();
    routeContent(server, true);
    clock.restart();
    const Tally closing = runOnThreads(baseUrl, 8, perThread, true, TimeoutMs);
    sound &= report("8 threads, connections closed here and there", closing, 8 * perThread, true,
                    clock.elapsed(), baselineRate);

    server.clearRequests();
    clock.restart();
    const SharedTally shared = runSharedCategories(&platform, baseUrl, 8, 100, TimeoutMs);
    const bool sharedSound = shared.callers == 800 && shared.finishedOnce == 800 &&
                             shared.right == 800 && server.requestCount() == 8;
    std::printf("%-48s %7d callers %5lld ms  requests %d  %s\n",
                "shared categories, 100 callers on 8 threads", shared.callers,
                static_cast<long long>(clock.elapsed()), server.requestCount(),
                sharedSound ? "ok" : "FAILED");
    sound &= sharedSound;

    provider = Provider();
    return sound ? 0 : 1;
}
