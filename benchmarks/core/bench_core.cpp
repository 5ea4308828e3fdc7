// Measures the request core against its targets, each as a ratio to a baseline measured in the
// same run, on the same data:
// - Category::Parser::parseList on an answer of 100,000 categories, against a bare
//   QXmlStreamReader token walk over the same text (at most 1.5);
// - 5,000 sequential GETs through ListJob<Category> against the local OCS server, against the
//   same GETs made with a bare QNetworkAccessManager loop that reads each body (at most 1.10),
//   in CPU time of the client thread and in wall time;
// - 100 requestCategories() calls on one thread before the answer arrives: one request.
// The server answers on a thread of its own, so its work does not count against the client.
// Exits with 1 when a target is missed.

#include "benchsupport.h"
#include "ocsserver.h"
#include "qtplatformdependent_p.h"
#include <Sorvane/category.h>
#include <Sorvane/listjob.h>
#include <Sorvane/provider.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTimer>
#include <QXmlStreamReader>
#include <unistd.h>
#include <vector>

using namespace Sorvane;
using BenchSupport::categoriesAnswer;

namespace {

constexpr int CategoryCount = 100000;
constexpr int ParseRounds = 9;
constexpr int RequestCount = 5000;
constexpr int RequestBlock = 500; // the two GET loops alternate in blocks of this many
constexpr int RequestRounds = 3;
constexpr int SharedCalls = 100;

constexpr double ParseTarget = 1.5;
constexpr double RequestTarget = 1.10;

// --- clocks ----------------------------------------------------------------------------------

qint64 wallNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// CPU time of every thread of the process, from /proc, in clock ticks. Qt's HTTP work runs on a
// thread of the network access manager; this shows it next to the client thread's own time.
QHash<QString, qint64> threadTicks()
{
    QHash<QString, qint64> ticks;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tasks) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        // The fields after the command name, which is in parentheses and may hold spaces.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12) {
            ticks.insert(tid, fields.at(11).toLongLong() + fields.at(12).toLongLong());
        }
    }
    return ticks;
}

double ticksToNs(qint64 ticks) { return double(ticks) * 1e9 / double(sysconf(_SC_CLK_TCK)); }

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double best(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

bool report(const char *what, double ratio, double target)
{
    const bool met = ratio <= target;
    std::printf("  %-44s %6.3f  (target <= %.2f: %s)\n", what, ratio, target,
                met ? "met" : "MISSED");
    return met;
}

// --- parsing ---------------------------------------------------------------------------------

bool benchmarkParsing()
{
    const QString xml = QString::fromUtf8(categoriesAnswer(CategoryCount));
    std::printf("parseList of %d categories (%lld characters), CPU time, best and median of %d "
                "runs\n",
                CategoryCount, static_cast<long long>(xml.size()), ParseRounds);

    std::vector<double> walks;
    std::vector<double> parses;
    qsizetype tokens = 0;
    qsizetype items = 0;
    for (int round = 0; round < ParseRounds; ++round) {
        // CPU time of this thread: a busy machine preempting the run does not count.
        qint64 start = threadCpuNs();
        QXmlStreamReader reader(xml);
        tokens = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
        walks.push_back(double(threadCpuNs() - start));

        start = threadCpuNs();
        const QList<Category> list = Category::Parser().parseList(xml);
        parses.push_back(double(threadCpuNs() - start));
        items = list.size();
    }
    if (items != CategoryCount) {
        std::printf("  parseList read %lld categories instead of %d\n",
                    static_cast<long long>(items), CategoryCount);
        return false;
    }
    std::printf("  token walk (%lld tokens)     best %8.2f ms   median %8.2f ms\n",
                static_cast<long long>(tokens), best(walks) / 1e6, median(walks) / 1e6);
    std::printf("  Category::Parser().parseList  best %8.2f ms   median %8.2f ms\n",
                best(parses) / 1e6, median(parses) / 1e6);
    std::printf("  ratio of the medians %.3f, of the best runs %.3f\n",
                median(parses) / median(walks), best(parses) / best(walks));
    return report("parseList / token walk (median)", median(parses) / median(walks), ParseTarget);
}

Provider serverProvider(PlatformDependent *platform, const LocalOcs::OcsServer &server)
{
    const QString none;
    return Provider(platform, server.url(QStringLiteral("ocs/v1/")), QStringLiteral("bench"),
                    QUrl(), none, none, none, none, none, QStringLiteral("1.6"), none, none, none,
                    none, none);
}

// --- sequential GETs -------------------------------------------------------------------------

struct Cost
{
    double wall = 0;       ///< ns
    double cpu = 0;        ///< ns of the client thread
    double allThreads = 0; ///< ns of every thread but the server's

    Cost &operator+=(const Cost &other)
    {
        wall += other.wall;
        cpu += other.cpu;
        allThreads += other.allThreads;
        return *this;
    }
};

// One way of making the GETs: `get` sends one request and returns once its answer is read.
struct Loop
{
    const char *name;
    std::function<void()> get;
    int failures = 0;
    Cost round;
    Cost total;
    std::vector<Cost> rounds;
};

Cost measure(Loop &loop, int count, const QSet<QString> &serverThreads)
{
    auto clientTicks = [&serverThreads] {
        const QHash<QString, qint64> ticks = threadTicks();
        qint64 sum = 0;
        for (auto it = ticks.cbegin(); it != ticks.cend(); ++it) {
            if (!serverThreads.contains(it.key())) {
                sum += it.value();
            }
        }
        return sum;
    };
    const qint64 ticks = clientTicks();
    const qint64 wall = wallNs();
    const qint64 cpu = threadCpuNs();
    for (int i = 0; i < count; ++i) {
        loop.get();
    }
    Cost cost;
    cost.cpu = double(threadCpuNs() - cpu);
    cost.wall = double(wallNs() - wall);
    cost.allThreads = ticksToNs(clientTicks() - ticks);
    return cost;
}

std::vector<double> ratios(const Loop &loop, const Loop &base, double Cost::*what)
{
    std::vector<double> values;
    for (size_t i = 0; i < loop.rounds.size(); ++i) {
        values.push_back(loop.rounds[i].*what / base.rounds[i].*what);
    }
    return values;
}

bool benchmarkRequests(LocalOcs::OcsServer &server, const QSet<QString> &serverThreads,
                       const QByteArray &answer, int answerItems)
{
    std::printf("\n%d sequential GETs of content/categories (%lld bytes, %d categories), "
                "%d rounds, the loops taking turns in blocks of %d\n",
                RequestCount, static_cast<long long>(answer.size()), answerItems, RequestRounds,
                RequestBlock);

    QtPlatformDependent platform;
    Provider provider = serverProvider(&platform, server);
    const QUrl url = server.url(QStringLiteral("ocs/v1/content/categories"));

    // The bare loops: a manager set up as the platform sets up its own.
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager.setTransferTimeout();
    const auto bareGet = [&](Loop &loop, bool parse) {
        QEventLoop events;
        QNetworkReply *reply = manager.get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, &events, [&] {
            const QByteArray body = reply->readAll();
            bool ok = reply->error() == QNetworkReply::NoError && body.size() == answer.size();
            if (parse) {
                ok = ok &&
                     Category::Parser().parseList(QString::fromUtf8(body)).size() == answerItems;
            }
            loop.failures += !ok;
            reply->deleteLater();
            events.quit();
        });
        events.exec();
    };
    const auto jobGet = [&](Loop &loop) {
        QEventLoop events;
        ListJob<Category> *job = provider.requestCategories();
        QObject::connect(job, &BaseJob::finished, &events, [&] {
            loop.failures += job->metadata().error() != Metadata::Success ||
                             job->itemList().size() != answerItems;
            events.quit();
        });
        job->start();
        events.exec();
    };

    std::vector<Loop> loops(3);
    Loop &bare = loops[0];
    Loop &job = loops[1];
    Loop &bareParse = loops[2];
    bare.name = "bare QNetworkAccessManager";
    bare.get = [&] { bareGet(bare, false); };
    job.name = "ListJob<Category>";
    job.get = [&] { jobGet(job); };
    bareParse.name = "bare, then Category::Parser";
    bareParse.get = [&] { bareGet(bareParse, true); };

    // Warm every path up: connections, caches, lazily created Qt state.
    for (Loop &loop : loops) {
        measure(loop, RequestBlock, serverThreads);
    }
    server.clearRequests();

    for (int round = 0; round < RequestRounds; ++round) {
        for (Loop &loop : loops) {
            loop.round = Cost();
        }
        for (int block = 0; block < RequestCount / RequestBlock; ++block) {
            // Each loop takes every place in the order in turn, so none always follows another.
            for (size_t turn = 0; turn < loops.size(); ++turn) {
                Loop &loop = loops[(turn + size_t(block + round)) % loops.size()];
                loop.round += measure(loop, RequestBlock, serverThreads);
            }
        }
        server.clearRequests();
        std::printf("  round %d:", round + 1);
        for (Loop &loop : loops) {
            loop.rounds.push_back(loop.round);
            loop.total += loop.round;
            std::printf("  %s %.0f ms CPU, %.0f ms wall;", loop.name, loop.round.cpu / 1e6,
                        loop.round.wall / 1e6);
        }
        std::printf("\n");
    }
    const double requests = double(RequestRounds) * RequestCount;
    for (const Loop &loop : loops) {
        std::printf("  per request, %-28s %6.1f us client thread CPU, %6.1f us all client "
                    "threads CPU, %6.1f us wall\n",
                    loop.name, loop.total.cpu / requests / 1e3,
                    loop.total.allThreads / requests / 1e3, loop.total.wall / requests / 1e3);
        if (loop.failures) {
            std::printf("  %s: %d requests failed\n", loop.name, loop.failures);
            return false;
        }
    }
    const bool cpuMet = report("ListJob / bare, client thread CPU (median)",
                               median(ratios(job, bare, &Cost::cpu)), RequestTarget);
    const bool wallMet = report("ListJob / bare, wall (median)",
                                median(ratios(job, bare, &Cost::wall)), RequestTarget);
    // Where the difference comes from: the bare loop reads no XML. Against a bare loop that
    // reads the same answer with the same parser, what is left is the job machinery.
    std::printf("  %-44s %6.3f  (for information)\n", "ListJob / bare, all client threads CPU",
                median(ratios(job, bare, &Cost::allThreads)));
    std::printf("  %-44s %6.3f  (for information)\n", "ListJob / bare+parser, client thread CPU",
                median(ratios(job, bareParse, &Cost::cpu)));
    std::printf("  %-44s %6.3f  (for information)\n", "ListJob / bare+parser, wall",
                median(ratios(job, bareParse, &Cost::wall)));
    return cpuMet && wallMet;
}

// --- the shared categories job ---------------------------------------------------------------

bool benchmarkSharedJob(LocalOcs::OcsServer &server)
{
    QtPlatformDependent platform;
    Provider provider = serverProvider(&platform, server);
    server.clearRequests();

    QSet<ListJob<Category> *> jobs;
    int finished = 0;
    QEventLoop loop;
    for (int i = 0; i < SharedCalls; ++i) {
        ListJob<Category> *job = provider.requestCategories();
        QObject::connect(job, &BaseJob::finished, &loop, [&] {
            if (++finished == SharedCalls) {
                loop.quit();
            }
        });
        job->start();
        jobs.insert(job);
    }
    loop.exec();
    // Leave the server a moment to record anything that might still arrive.
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();

    const int requests = server.requestCount();
    std::printf("\n%d requestCategories() calls before the answer: %lld job(s), %d finished "
                "signal(s) received, %d request(s) at the server\n",
                SharedCalls, static_cast<long long>(jobs.size()), finished, requests);
    const bool met = requests == 1 && jobs.size() == 1;
    std::printf("  %-44s %s\n", "one request at the server:", met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    bool met = benchmarkParsing();

    constexpr int AnswerItems = 6;
    const QByteArray answer = categoriesAnswer(AnswerItems);
    const QList<QString> before = threadTicks().keys();
    LocalOcs::OcsServer server;
    if (!server.listenInThread()) {
        std::printf("the local OCS server did not start\n");
        return 1;
    }
    QSet<QString> serverThreads;
    const QList<QString> after = threadTicks().keys();
    for (const QString &tid : after) {
        if (!before.contains(tid)) {
            serverThreads.insert(tid);
        }
    }
    LocalOcs::HttpResponse response;
    response.header("Content-Type", "text/xml; charset=UTF-8");
    response.body = answer;
    server.route("/ocs/v1/content/categories", response);

    met = benchmarkRequests(server, serverThreads, answer, AnswerItems) && met;
    met = benchmarkSharedJob(server) && met;
    return met ? 0 : 1;
}
