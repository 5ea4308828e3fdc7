// Many categories requests in flight at once on one thread: each of N providers (one base URL
// each, so no two requests share a job) starts requestCategories() before any answer is read,
// against N bare GETs of the same URLs, with the same headers, sent through the same manager
// before any is read, each answer read and parsed. A provider looks for a pending categories job
// of its platform, URL and identity before it makes one: that lookup must cost the same with
// 100,000 requests pending as with 1,000, so the row (job / bare, main-thread CPU per request)
// reads flat across the sizes. The loops take turns, each row is the median of the rounds.
//   speed_inflight [rounds] [sizes...]   (default: 3 rounds of 1000 10000 30000 100000)
//   speed_inflight --profile bare|job size   one loop once, nothing else: for profilers
// Exits with 1 when a request fails or the cost per request is not flat.

#include "ocsserver.h"
#include "speedbench.h"
#include <Sorvane/category.h>
#include <Sorvane/listjob.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>

using namespace Sorvane;
using namespace SpeedBench;

namespace {

constexpr int AnswerItems = 2;
/// The job's cost per request at the largest size against the smallest, relative to the bare
/// loop's: flat within the machine's noise.
constexpr double FlatTarget = 1.15;

struct Cost
{
    double cpu = 0;
    double wall = 0;
    /// The part of `cpu` spent making the requests: requestCategories() or the QNetworkRequest
    /// and get().
    double issue = 0;
    /// requestCategories() again while every request is pending: the lookup alone, a hit.
    double lookup = 0;
    /// Passes of the event loop (the dispatcher's awake()) per request.
    double passes = 0;
    int failures = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    warnIfNotOptimised();
    QStringList args = app.arguments().mid(1);
    QString profile;
    if (!takeOption(args, QStringLiteral("--profile"),
                    {QStringLiteral("bare"), QStringLiteral("job")}, profile)) {
        return 2;
    }
    const int rounds = args.size() > 0 ? args.at(0).toInt() : 3;
    std::vector<int> sizes;
    for (qsizetype i = 1; i < args.size(); ++i) {
        sizes.push_back(args.at(i).toInt());
    }
    if (sizes.empty()) {
        sizes = {1000, 10000, 30000, 100000};
    }
    const int largest = std::max(*std::max_element(sizes.begin(), sizes.end()),
                                 profile.isEmpty() ? 0 : args.value(0).toInt());

    const QByteArray answer = categoriesAnswer(AnswerItems);
    LocalOcs::OcsServer server;
    if (!server.listenInThread()) {
        std::printf("the local OCS server did not start\n");
        return 1;
    }
    server.routePrefix("/ocs/v1/", [answer](const LocalOcs::HttpRequest &) {
        LocalOcs::HttpResponse response;
        response.header("Content-Type", "text/xml; charset=UTF-8");
        response.body = answer;
        return response;
    });

    QtPlatformDependent platform;
    QNetworkAccessManager &manager = *platform.networkAccessManager();
    // The transfer timeout counts from get(): behind six connections, the last of 100,000 queued
    // requests waits longer than it, for the bare loop and the jobs alike.
    manager.setTransferTimeout(0);
    std::vector<Provider> providers;
    std::vector<QNetworkRequest> requests;
    providers.reserve(size_t(largest));
    requests.reserve(size_t(largest));
    for (int i = 0; i < largest; ++i) {
        const QUrl base = server.url(QStringLiteral("ocs/v1/p%1/").arg(i));
        providers.push_back(SpeedBench::provider(&platform, base));
        // The request a job of the provider sends: the library's form header and agent.
        QNetworkRequest request(base.resolved(QUrl(QStringLiteral("content/categories"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        request.setHeader(QNetworkRequest::UserAgentHeader,
                          QStringLiteral("%1/%2").arg(QCoreApplication::applicationName(),
                                                      QCoreApplication::applicationVersion()));
        requests.push_back(request);
    }

    int awake = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                     [&] { ++awake; });

    const auto bare = [&](int count) {
        Cost cost;
        QEventLoop events;
        int done = 0;
        const qint64 wall = wallNs();
        const qint64 cpu = threadCpuNs();
        for (int i = 0; i < count; ++i) {
            QNetworkReply *reply = manager.get(requests[size_t(i)]);
            QObject::connect(reply, &QNetworkReply::finished, &events, [&, reply] {
                const QByteArray body = reply->readAll();
                cost.failures +=
                    reply->error() != QNetworkReply::NoError || body.size() != answer.size() ||
                    Category::Parser().parseList(QString::fromUtf8(body)).size() != AnswerItems;
                reply->deleteLater();
                if (++done == count) {
                    events.quit();
                }
            });
        }
        cost.issue = double(threadCpuNs() - cpu);
        awake = 0;
        events.exec();
        cost.passes = double(awake) / count;
        cost.cpu = double(threadCpuNs() - cpu);
        cost.wall = double(wallNs() - wall);
        return cost;
    };
    const auto jobs = [&](int count) {
        Cost cost;
        QEventLoop events;
        int done = 0;
        const qint64 wall = wallNs();
        const qint64 cpu = threadCpuNs();
        std::vector<ListJob<Category> *> started;
        started.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            ListJob<Category> *categories = providers[size_t(i)].requestCategories();
            QObject::connect(categories, &BaseJob::finished, &events, [&, categories] {
                cost.failures += categories->metadata().error() != Metadata::Success ||
                                 categories->itemList().size() != AnswerItems;
                if (++done == count) {
                    events.quit();
                }
            });
            categories->start();
            started.push_back(categories);
        }
        const qint64 issued = threadCpuNs();
        cost.issue = double(issued - cpu);
        // Nothing has been answered yet (no event was processed): every call finds its pending
        // job among `count`.
        for (int i = 0; i < count; ++i) {
            cost.failures += providers[size_t(i)].requestCategories() != started[size_t(i)];
        }
        const qint64 looked = threadCpuNs();
        cost.lookup = double(looked - issued);
        awake = 0;
        events.exec();
        cost.passes = double(awake) / count;
        // The lookups are not part of the request's cost.
        cost.cpu = double(threadCpuNs() - cpu) - cost.lookup;
        cost.wall = double(wallNs() - wall);
        return cost;
    };

    if (!profile.isEmpty()) {
        const int count = args.value(0).toInt();
        const Cost cost = profile == QLatin1String("bare") ? bare(count) : jobs(count);
        std::printf("%s: %d in flight, per request %.1f us CPU %.1f us wall, %d failures\n",
                    qPrintable(profile), count, cost.cpu / count / 1e3, cost.wall / count / 1e3,
                    cost.failures);
        return cost.failures ? 1 : 0;
    }

    // Warm the paths up: connections, lazily created Qt state.
    if (bare(1000).failures || jobs(1000).failures) {
        std::printf("warming up failed\n");
        return 1;
    }

    std::printf("requests in flight on one thread, %lld-byte answers (%d categories), %d rounds\n",
                static_cast<long long>(answer.size()), AnswerItems, rounds);
    std::vector<std::vector<double>> cpuRatios(sizes.size()), wallRatios(sizes.size()),
        issueShares(sizes.size()), lookupUs(sizes.size()), jobUs(sizes.size());
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        for (size_t s = 0; s < sizes.size(); ++s) {
            const int count = sizes[s];
            // Each loop goes first in turn.
            Cost bareCost, jobCost;
            if ((round + int(s)) % 2 == 0) {
                bareCost = bare(count);
                jobCost = jobs(count);
            } else {
                jobCost = jobs(count);
                bareCost = bare(count);
            }
            failures += bareCost.failures + jobCost.failures;
            if (bareCost.failures || jobCost.failures) {
                std::printf("  round %d, %d in flight: %d bare GETs and %d jobs failed\n",
                            round + 1, count, bareCost.failures, jobCost.failures);
                return 1;
            }
            cpuRatios[s].push_back(jobCost.cpu / bareCost.cpu);
            wallRatios[s].push_back(jobCost.wall / bareCost.wall);
            issueShares[s].push_back(jobCost.issue / jobCost.cpu);
            lookupUs[s].push_back(jobCost.lookup / count / 1e3);
            jobUs[s].push_back(jobCost.cpu / count / 1e3);
            std::printf("  round %d, %6d in flight: per request bare %.1f us CPU (%.1f issuing) "
                        "%.1f us wall, job %.1f us CPU (%.1f in requestCategories()) %.1f us "
                        "wall, lookup of a pending job %.2f us; event-loop passes per request "
                        "bare %.2f, job %.2f\n",
                        round + 1, count, bareCost.cpu / count / 1e3, bareCost.issue / count / 1e3,
                        bareCost.wall / count / 1e3, jobCost.cpu / count / 1e3,
                        jobCost.issue / count / 1e3, jobCost.wall / count / 1e3,
                        jobCost.lookup / count / 1e3, bareCost.passes, jobCost.passes);
            std::fflush(stdout);
        }
    }
    if (failures) {
        std::printf("%d requests failed\n", failures);
        return 1;
    }
    for (size_t s = 0; s < sizes.size(); ++s) {
        const QByteArray label = countLabel(sizes[s]);
        infoRow(QByteArray(label + " categories requests in flight, ListJob<Category> / bare GET, "
                                   "main-thread CPU")
                    .constData(),
                median(cpuRatios[s]));
        infoRow(QByteArray("  the same, wall").constData(), median(wallRatios[s]));
        infoRow(QByteArray("  share of requestCategories() in the job's CPU").constData(),
                median(issueShares[s]));
        std::printf("     %s in flight: job %.1f us CPU per request, lookup of a pending job "
                    "%.2f us\n",
                    label.constData(), median(jobUs[s]), median(lookupUs[s]));
    }
    const QByteArray flat = "cost per request in flight, " + countLabel(sizes.back()) + " / " +
                            countLabel(sizes.front()) + " (each / bare GETs), main-thread CPU";
    return row(flat.constData(), median(cpuRatios.back()) / median(cpuRatios.front()), FlatTarget)
               ? 0
               : 1;
}
