#ifndef SORVANE_TEST_LOADRUN_H
#define SORVANE_TEST_LOADRUN_H

// Many jobs at once against the local server, shared by the load suite (small counts, in CTest)
// and benchmarks/load (large counts, on demand): jobs in flight on one thread, threads that each
// run their own provider and event loop, answers that close their connection, and the shared
// categories request under many callers.

#include "ocsserver.h"
#include "qtplatformdependent_p.h"
#include <Sorvane/category.h>
#include <Sorvane/content.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/listjob.h>
#include <Sorvane/provider.h>

#include <atomic>
#include <memory>
#include <QEventLoop>
#include <QList>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <vector>

namespace Sorvane::Test::Load {

using LocalOcs::HttpRequest;
using LocalOcs::HttpResponse;
using LocalOcs::OcsServer;

/// What a batch of jobs came to.
struct Tally
{
    int started = 0;
    int finishedOnce = 0;  ///< jobs whose finished() came exactly once
    int finishedTwice = 0; ///< jobs whose finished() came more than once
    int right = 0;         ///< jobs that ended as their answer says they must
    /// Jobs with a whole answer waiting that ended in TransportError all the same, because a
    /// connection closed under them: reported, not lost, and never a wrong result.
    int failedByClose = 0;
    int wrong = 0; ///< a result other than the answer's, or a cut answer not reported
    int lost = 0;  ///< jobs still running when the time ran out

    Tally &operator+=(const Tally &other)
    {
        started += other.started;
        finishedOnce += other.finishedOnce;
        finishedTwice += other.finishedTwice;
        right += other.right;
        failedByClose += other.failedByClose;
        wrong += other.wrong;
        lost += other.lost;
        return *this;
    }
};

/// The content id that makes the server close the connection in the middle of the body (a job
/// that must end in TransportError), or after a whole answer (one that must succeed).
inline bool cutMidBody(int id, bool randomCloses) { return randomCloses && id % 7 == 3; }
inline bool closeAfterAnswer(int id, bool randomCloses) { return randomCloses && id % 5 == 1; }

/// Routes "content/data/ID" to an answer with that content id, closing as the id says.
inline void routeContent(OcsServer &server, bool randomCloses)
{
    server.routePrefix("/ocs/v1/content/data/", [randomCloses](const HttpRequest &request) {
        const QByteArray id = request.path.mid(request.path.lastIndexOf('/') + 1);
        HttpResponse response =
            HttpResponse::ocs("<content><id>" + id + "</id><name>item " + id + "</name></content>");
        const int number = id.toInt();
        if (cutMidBody(number, randomCloses)) {
            response.closeMidBody = true;
        } else if (closeAfterAnswer(number, randomCloses)) {
            response.header("Connection", "close");
        }
        return response;
    });
    server.route("/ocs/v1/content/categories",
                 HttpResponse::ocs("<category><id>1</id><name>one</name></category>"
                                   "<category><id>2</id><name>two</name></category>"));
}

inline Provider loadProvider(PlatformDependent *platform, const QUrl &baseUrl)
{
    const QString none;
    return Provider(platform, baseUrl, QStringLiteral("Load"), QUrl(), none, none, none, none, none,
                    QStringLiteral("1.6"), none, none, none, none, none);
}

/// Runs `loop` until its jobs are done (`pending` says whether they are not yet) or `timeoutMs`
/// have passed, then a little longer: the jobs delete themselves, and a second finished() shows,
/// before anyone counts.
inline void waitAndSettle(QEventLoop &loop, bool pending, int timeoutMs)
{
    if (pending) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Starts `count` content jobs at once on the calling thread (ids from `firstId`) and runs the
/// thread's event loop until all have finished or `timeoutMs` has passed.
inline Tally runContentJobs(Provider &provider, int firstId, int count, bool randomCloses,
                            int timeoutMs)
{
    Tally tally;
    std::vector<int> finished(size_t(count), 0);
    std::vector<int> outcome(size_t(count), 0); // 1 right, 2 failed by a close, -1 wrong
    int done = 0;
    QEventLoop loop;
    for (int i = 0; i < count; ++i) {
        const int id = firstId + i;
        ItemJob<Content> *job = provider.requestContent(QString::number(id));
        if (!job) {
            continue;
        }
        ++tally.started;
        QObject::connect(job, &BaseJob::finished, job, [&, i, id, job, randomCloses] {
            if (++finished[size_t(i)] == 1) {
                ++done;
            }
            const Metadata metadata = job->metadata();
            int &result = outcome[size_t(i)];
            if (cutMidBody(id, randomCloses)) {
                result = metadata.error() == Metadata::TransportError ? 1 : -1;
            } else if (metadata.error() == Metadata::Success) {
                result = job->result().id() == QString::number(id) &&
                                 job->result().name() == QStringLiteral("item %1").arg(id)
                             ? 1
                             : -1;
            } else {
                result = randomCloses && metadata.error() == Metadata::TransportError ? 2 : -1;
            }
            if (done == tally.started) {
                loop.quit();
            }
        });
        job->start();
    }
    waitAndSettle(loop, done < tally.started, timeoutMs);
    for (size_t i = 0; i < size_t(count); ++i) {
        tally.finishedOnce += finished[i] == 1;
        tally.finishedTwice += finished[i] > 1;
        tally.lost += finished[i] == 0;
        tally.right += outcome[i] == 1;
        tally.failedByClose += outcome[i] == 2;
        tally.wrong += outcome[i] == -1;
    }
    return tally;
}

/// `threads` threads, each with its own platform object, provider and event loop, each running
/// `perThread` content jobs at once.
inline Tally runOnThreads(const QUrl &baseUrl, int threads, int perThread, bool randomCloses,
                          int timeoutMs)
{
    QMutex lock;
    Tally total;
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(QThread::create([&, t] {
            QtPlatformDependent platform;
            Provider provider = loadProvider(&platform, baseUrl);
            const Tally tally =
                runContentJobs(provider, t * perThread, perThread, randomCloses, timeoutMs);
            provider = Provider();
            const QMutexLocker locker(&lock);
            total += tally;
        }));
        workers.back()->start();
    }
    for (auto &worker : workers) {
        worker->wait();
    }
    return total;
}

/// What the shared categories request came to on all threads.
struct SharedTally
{
    int callers = 0;
    int finishedOnce = 0;
    int right = 0;
    int distinctJobs = 0;
};

/// `threads` threads with one provider each (on one platform object), `callers` callers per
/// thread asking for the categories at once: each thread gets one job that every one of its
/// callers sees finish.
inline SharedTally runSharedCategories(PlatformDependent *platform, const QUrl &baseUrl,
                                       int threads, int callers, int timeoutMs)
{
    QMutex lock;
    SharedTally total;
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(QThread::create([&] {
            Provider provider = loadProvider(platform, baseUrl);
            SharedTally tally;
            std::vector<int> seen(size_t(callers), 0);
            std::vector<int> right(size_t(callers), 0);
            QList<ListJob<Category> *> jobs;
            int done = 0;
            QEventLoop loop;
            for (int c = 0; c < callers; ++c) {
                ListJob<Category> *job = provider.requestCategories();
                if (!job) {
                    continue;
                }
                ++tally.callers;
                if (!jobs.contains(job)) {
                    jobs.append(job);
                }
                QObject::connect(job, &BaseJob::finished, &loop, [&, c, job] {
                    ++seen[size_t(c)];
                    const QList<Category> items = job->itemList();
                    right[size_t(c)] = job->metadata().error() == Metadata::Success &&
                                       items.size() == 2 &&
                                       items.at(1).name() == QStringLiteral("two");
                    if (++done == tally.callers) {
                        loop.quit();
                    }
                });
                job->start();
            }
            tally.distinctJobs = int(jobs.size());
            waitAndSettle(loop, done < tally.callers, timeoutMs);
            for (size_t c = 0; c < size_t(callers); ++c) {
                tally.finishedOnce += seen[c] == 1;
                tally.right += right[c];
            }
            provider = Provider();
            const QMutexLocker locker(&lock);
            total.callers += tally.callers;
            total.finishedOnce += tally.finishedOnce;
            total.right += tally.right;
            total.distinctJobs += tally.distinctJobs;
        }));
        workers.back()->start();
    }
    for (auto &worker : workers) {
        worker->wait();
    }
    return total;
}

} // namespace Sorvane::Test::Load

#endif
