// Every page of a 10,000-record catalogue in pages of 100, from the local OCS server answering
// each request after 20 ms as a real network would: AllPagesJob (four pages in flight) against
// the pages fetched one after another, in wall time, medians of interleaved rounds. The ratio
// to one request for the whole list is printed for information.
//   bench_pages [rounds]   (default: 5)
// Exits with 1 when AllPagesJob takes more than half the time of page after page.

#include "ocsserver.h"
#include "qtplatformdependent_p.h"
#include <Sorvane/allpagesjob.h>
#include <Sorvane/category.h>
#include <Sorvane/listjob.h>

#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QUrlQuery>
#include <vector>

using namespace Sorvane;

namespace {

constexpr int Records = 10000;
constexpr int PageSize = 100;
constexpr int DelayMs = 20;
constexpr double Target = 0.5;

// Cuts the page out of a catalogue numbered 0 to 9999: page 3 with pagesize 100 yields ids 300 to
// 399. The upper bound is clipped to Records, so a page past the end is an empty list, and so is a
// request without a pagesize, since toInt() then gives 0.
LocalOcs::HttpResponse answerPage(const LocalOcs::HttpRequest &request)
{
    const int page = request.queryValue(QStringLiteral("page")).toInt();
    const int size = request.queryValue(QStringLiteral("pagesize")).toInt();
    QByteArray data;
    for (int i = page * size; i < std::min((page + 1) * size, Records); ++i) {
        const QByteArray id = QByteArray::number(i);
        data += "<category><id>" + id + "</id><name>Category " + id + "</name></category>";
    }
    LocalOcs::HttpResponse response = LocalOcs::HttpResponse::ocs(data, 100, {}, Records, size);
    // The delay is per request, whatever the page size, so 100 pages fetched in sequence wait at
    // least 2 seconds while the whole list in one request waits 20 ms.
    response.delayMs = DelayMs;
    return response;
}

struct Bench
{
    LocalOcs::OcsServer server;
    QtPlatformDependent platform;

    // The job is returned unstarted; run() connects to it first and then starts it.
    ListJob<Category> *page(int number, int size)
    {
        QUrl url = server.url(QStringLiteral("ocs/v1/categories"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("page"), QString::number(number));
        query.addQueryItem(QStringLiteral("pagesize"), QString::number(size));
        url.setQuery(query);
        return new ListJob<Category>(&platform, QNetworkRequest(url));
    }

    // One job to its end; the number of records it read.
    int run(ListJob<Category> *job)
    {
        // Stays -1 when the job ends in an error, which keeps a failure distinct from a successful
        // but empty page.
        int records = -1;
        QEventLoop loop;
        QObject::connect(job, &BaseJob::finished, &loop, [&records, job, &loop] {
            if (job->metadata().error() == Metadata::Success) {
                records = int(job->itemList().size());
            }
            loop.quit();
        });
        job->start();
        loop.exec();
        return records;
    }

    // Starts a page only after the previous one has been read, and gives up with -1 at the first
    // failure. A size of 100 makes 100 requests; a size equal to Records makes exactly one.
    int pageAfterPage(int size)
    {
        int records = 0;
        for (int number = 0; number * size < Records; ++number) {
            const int read = run(page(number, size));
            if (read < 0) {
                return -1;
            }
            records += read;
        }
        return records;
    }

    int allPagesAtOnce()
    {
        // The lambda builds the request for each page through page(), so both ways of fetching use
        // the same URLs and job type.
        auto *job = allPages([this](int number, int size) { return page(number, size); }, PageSize);
        int records = -1;
        QEventLoop loop;
        QObject::connect(job, &AllPagesJobBase::finished, &loop, [&records, job, &loop] {
            if (job->metadata().error() == Metadata::Success) {
                records = int(job->itemList().size());
            }
            loop.quit();
        });
        job->start();
        loop.exec();
        return records;
    }
};

// Takes a copy, so sorting leaves the caller's samples in order. The list must not be empty; with
// an even count the upper of the two middle values is taken, index 2 of 4.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Returns milliseconds. Once ok is false the fetch is skipped and the returned time means nothing,
// so callers must check ok before using any sample.
template<class Fetch> double timed(Fetch &&fetch, bool &ok)
{
    QElapsedTimer clock;
    clock.start();
    ok = ok && fetch() == Records;
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An argument that is not a number converts to 0 and is raised to 1, so median() has at least
    // one sample.
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    Bench bench;
    if (!bench.server.listenInThread()) {
        std::printf("the local server does not listen\n");
        return 1;
    }
    bench.server.route("GET", "/ocs/v1/categories", &answerPage);

    std::vector<double> sequential, parallel, whole;
    bool ok = true;
    // Each round runs all three fetches back to back, so a slow spell of the machine tends to
    // touch all of them rather than one.
    for (int round = 0; round < rounds && ok; ++round) {
        sequential.push_back(timed([&] { return bench.pageAfterPage(PageSize); }, ok));
        parallel.push_back(timed([&] { return bench.allPagesAtOnce(); }, ok));
        // With the whole catalogue as the page size, the sequential loop ends after a single
        // request.
        whole.push_back(timed([&] { return bench.pageAfterPage(Records); }, ok));
    }
    if (!ok) {
        std::printf("a fetch did not read %d records\n", Records);
        return 1;
    }
    // The medians are taken separately and then divided: 600 ms against 2400 ms would give 0.25,
    // within the target.
    const double ratio = median(parallel) / median(sequential);
    std::printf("%d records in pages of %d, %d ms a request, %d rounds (wall, medians):\n"
                "  page after page %.0f ms, AllPagesJob %.0f ms, one request %.0f ms\n",
                Records, PageSize, DelayMs, rounds, median(sequential), median(parallel),
                median(whole));
    std::printf("AllPagesJob / page after page: %.3f (target <= %.2f) %s\n", ratio, Target,
                ratio <= Target ? "ok" : "MISSED");
    std::printf("AllPagesJob / one request: %.2f (for information)\n",
                median(parallel) / median(whole));
    return ratio <= Target ? 0 : 1;
}
