// Every page of a paged list as one job, against the local server.

#include "jobfixture.h"
#include "strictsuite.h"
#include <Sorvane/allpagesjob.h>
#include <Sorvane/category.h>
#include <Sorvane/listjob.h>

#include <atomic>
#include <QTest>
#include <QUrlQuery>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

/// A catalogue of `size` categories with ids "c0", "c1", ...; `totalFor` may give each page a
/// "totalitems" of its own and `fail` one page an answer of 500.
struct Catalogue
{
    // Tests fill these members by position, as in {57, {}, 2, 0}, so their order must not change
    // without changing those calls too.
    int size = 0;
    // When set, it replaces `size` for every page.
    std::function<int(int page)> totalFor;
    // Page numbers start at 0, so -1 matches none of them.
    int failingPage = -1;
    int delayMs = 0;
    /// The most records the server puts on a page, whatever the request asks (0: no bound).
    int maxPageSize = 0;
};

HttpResponse answerPage(const Catalogue &catalogue, const HttpRequest &request)
{
    const int page = request.queryValue(QStringLiteral("page")).toInt();
    int pageSize = request.queryValue(QStringLiteral("pagesize")).toInt();
    if (catalogue.maxPageSize > 0) {
        // The reduced size also sets where each page starts: with a bound of 10, page 2 starts at
        // record 20 even if the request asked for 25 per page.
        pageSize = std::min(pageSize, catalogue.maxPageSize);
    }
    // Checked before any data is built; the failing answer carries no OCS metadata and ignores
    // `delayMs`.
    if (page == catalogue.failingPage) {
        return HttpResponse::text(500, "down for maintenance");
    }
    const int total = catalogue.totalFor ? catalogue.totalFor(page) : catalogue.size;
    QByteArray data;
    // With 57 records in pages of 10, page 5 yields c50 to c56. A page beyond the total yields no
    // records, but is still a successful answer.
    for (int i = page * pageSize; i < std::min((page + 1) * pageSize, total); ++i) {
        data += "<category><id>c" + QByteArray::number(i) + "</id></category>";
    }
    // Reports the page size really used, which is how a client learns that the server gave less
    // than it asked for.
    HttpResponse response = HttpResponse::ocs(data, 100, {}, total, pageSize);
    response.delayMs = catalogue.delayMs;
    return response;
}

// The range is half open: `to` itself is not included.
QStringList expectedIds(int from, int to)
{
    QStringList ids;
    for (int i = from; i < to; ++i) {
        ids << QStringLiteral("c%1").arg(i);
    }
    return ids;
}

/// How an all-pages job ended, as its finished() receivers saw it.
struct AllPagesOutcome : JobOutcome
{
    bool aborted = false;
};

/// Starts the job and runs the event loop until it has deleted itself; keeps its records.
template<class T> AllPagesOutcome runAll(AllPagesJob<T> *job, QList<T> &items)
{
    AllPagesOutcome outcome;
    // Connected before start() so that no signal is missed. The results are copied inside the
    // receiver because the job deletes itself afterwards and must not be touched once the wait is
    // over.
    QObject::connect(job, &AllPagesJobBase::finished, job, [&outcome, &items, job] {
        ++outcome.finishedCount;
        outcome.metadata = job->metadata();
        outcome.aborted = job->isAborted();
        items = job->itemList();
    });
    job->start();
    // The receiver writes to locals by reference, so the function stays here until the job is
    // gone.
    outcome.destroyed = waitForDestroyed(job);
    return outcome;
}

} // namespace

class AllPagesJobTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(service.listen()); }
    void init()
    {
        Sorvane::Test::failOnUnexpectedWarnings();
        service.reset();
        catalogue = "/ocs/v1/catalogue" + QByteArray::number(++testNumber);
    }
    void cleanup() { service.release(); }

    void readsEveryPage_data();
    void readsEveryPage();
    void followsTheServersPageSize();
    void keepsTheBoundOfPagesInFlight_data();
    void keepsTheBoundOfPagesInFlight();
    void followsATotalThatChanges_data();
    void followsATotalThatChanges();
    void failingPageEndsTheListWithItsMetadata();
    void abortInTheMiddle();
    void abortBeforeStartSendsNothing();
    void nullFirstPageGivesNullJob();
    void worksWithAProviderOperation();

private:
    ListJob<Category> *page(int page, int pageSize)
    {
        // The server's url() is given the path without its leading slash, while route() and the
        // recorded requests use the full path.
        QUrl url = service.server.url(QString::fromLatin1(catalogue.mid(1)));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("page"), QString::number(page));
        query.addQueryItem(QStringLiteral("pagesize"), QString::number(pageSize));
        url.setQuery(query);
        return new ListJob<Category>(service.platform.get(), QNetworkRequest(url));
    }
    void serve(const Catalogue &content)
    {
        // The catalogue is captured by value, so the caller's copy may go out of scope while
        // requests are still being answered.
        service.server.route("GET", catalogue, [content](const HttpRequest &request) {
            return answerPage(content, request);
        });
    }
    AllPagesJob<Category> *allPagesJob(int pageSize)
    {
        return allPages([this](int number, int size) { return page(number, size); }, pageSize);
    }
    QList<int> requestedPages() const
    {
        QList<int> pages;
        for (const HttpRequest &request : service.server.requests()) {
            if (request.path == catalogue) {
                pages << request.queryValue(QStringLiteral("page")).toInt();
            }
        }
        // Pages in flight together may reach the server in any order. Sorting makes the list
        // comparable, and duplicates stay in it, so a page asked for twice fails the comparison.
        std::sort(pages.begin(), pages.end());
        return pages;
    }

    LocalService service;
    /// The path of the catalogue: a test of its own keeps late requests of earlier tests apart.
    QByteArray catalogue;
    int testNumber = 0;
};

void AllPagesJobTest::readsEveryPage_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("maxRecords");
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("pages");

    // Page 0 is requested even for an empty list, since the total is known only from its answer. A
    // `maxRecords` of 0 sets no limit.
    QTest::newRow("empty") << 0 << 10 << 0 << 0 << QList<int>{0};
    QTest::newRow("one") << 1 << 10 << 0 << 1 << QList<int>{0};
    QTest::newRow("exactly one full page") << 10 << 10 << 0 << 10 << QList<int>{0};
    QTest::newRow("57 in pages of 10") << 57 << 10 << 0 << 57 << QList<int>{0, 1, 2, 3, 4, 5};
    // Three pages bring 30 records, of which the last 5 are cut off.
    QTest::newRow("at most 25 of 57") << 57 << 10 << 25 << 25 << QList<int>{0, 1, 2};
    // The bound falls exactly on a page end, so no fourth page may be requested.
    QTest::newRow("at most 30 of 57") << 57 << 10 << 30 << 30 << QList<int>{0, 1, 2};
    QTest::newRow("at most 100 of 57") << 57 << 10 << 100 << 57 << QList<int>{0, 1, 2, 3, 4, 5};
}

void AllPagesJobTest::readsEveryPage()
{
    QFETCH(int, size);
    QFETCH(int, pageSize);
    QFETCH(int, maxRecords);
    QFETCH(int, records);
    QFETCH(QList<int>, pages);
    serve({size, {}, -1, 0});

    AllPagesJob<Category> *job = allPagesJob(pageSize);
    QVERIFY(job);
    job->setMaxRecords(maxRecords);
    QList<Category> items;
    QList<std::pair<int, int>> progress;
    connect(job, &AllPagesJobBase::progress, job, [&progress](int read, int expected) {
        progress.append({read, expected});
    });
    const AllPagesOutcome outcome = runAll(job, items);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(outcome.metadata.statusCode(), 100);
    // The server's total is reported unchanged, even where `maxRecords` cuts the list short.
    QCOMPARE(outcome.metadata.totalItems(), size);
    QCOMPARE(idsOf(items), expectedIds(0, records));
    QCOMPARE(requestedPages(), pages);
    for (const HttpRequest &request : service.server.requests()) {
        if (request.path == catalogue) {
            // The size must stay the same on each request, because a page starts at its number
            // times the size: page 2 at size 5 would start at record 10 instead of 20.
            QCOMPARE(request.queryValue(QStringLiteral("pagesize")).toInt(), pageSize);
        }
    }
    // One progress signal per page, also for the empty list, and the last one gives the count
    // after the cut.
    QCOMPARE(progress.size(), pages.size());
    QCOMPARE(progress.last().first, records);
}

void AllPagesJobTest::followsTheServersPageSize()
{
    // Asked for pages of 25, the server sends pages of 10 and says so in "itemsperpage".
    Catalogue content;
    content.size = 57;
    content.maxPageSize = 10;
    serve(content);
    QList<Category> items;
    const AllPagesOutcome outcome = runAll(allPagesJob(25), items);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(idsOf(items), expectedIds(0, 57));
    QCOMPARE(outcome.metadata.itemsPerPage(), 10);
    // Counting with the requested 25 would stop after pages 0 to 2 and yield just 30 records; the
    // job has to count with the 10 it was told.
    QCOMPARE(requestedPages(), (QList<int>{0, 1, 2, 3, 4, 5}));
}

void AllPagesJobTest::keepsTheBoundOfPagesInFlight_data()
{
    QTest::addColumn<int>("bound");
    QTest::newRow("default") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
}

void AllPagesJobTest::keepsTheBoundOfPagesInFlight()
{
    QFETCH(int, bound);
    // Every answer waits a little, so that requests overlap as far as the job lets them.
    serve({95, {}, -1, 30});
    AllPagesJob<Category> *job = allPagesJob(10);
    QCOMPARE(job->maxInFlight(), 4);
    // The "default" row passes 0 and leaves the job's own bound of 4 in force.
    if (bound > 0) {
        job->setMaxInFlight(bound);
    }
    int most = 0;
    RecordingPlatform *platform = service.platform.get();
    connect(&service.server, &OcsServer::requestReceived, job, [platform, &most] {
        // Counts the unfinished replies each time a request reaches the server, and keeps the
        // highest count.
        const auto open =
            std::count_if(platform->replies.cbegin(), platform->replies.cend(),
                          [](const auto &reply) { return reply && !reply->isFinished(); });
        most = std::max(most, int(open));
    });
    QList<Category> items;
    QVERIFY(runAll(job, items).finishedOnce());
    QCOMPARE(items.size(), 95);
    // Tests for equality, so the job fails both when it exceeds its bound and when it does not use
    // it fully.
    QCOMPARE(most, bound > 0 ? bound : 4);
    // 95 records in pages of 10 make 10 pages, the last one half full.
    QCOMPARE(requestedPages().size(), 10);
}

void AllPagesJobTest::followsATotalThatChanges_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("later");
    QTest::addColumn<int>("records");

    // Page 0 announces 20 records, so pages 0 and 1 are planned; page 1 then says 35, which adds
    // pages 2 and 3.
    QTest::newRow("grows") << 20 << 35 << 35;
    QTest::newRow("shrinks") << 45 << 25 << 25;
    // Page 0 has already delivered 10 records when page 1 reports a total of 8. Records once read
    // are kept, so 10 remain.
    QTest::newRow("shrinks to the first page") << 45 << 8 << 10;
}

void AllPagesJobTest::followsATotalThatChanges()
{
    QFETCH(int, first);
    QFETCH(int, later);
    QFETCH(int, records);
    serve({0, [first, later](int page) { return page == 0 ? first : later; }, -1, 0});

    AllPagesJob<Category> *job = allPagesJob(10);
    // One page at a time makes the answers arrive in page order, so the new total is always met at
    // page 1.
    job->setMaxInFlight(1);
    QList<Category> items;
    const AllPagesOutcome outcome = runAll(job, items);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(idsOf(items), expectedIds(0, records));
    // The total comes from a later answer, not from the first page.
    QCOMPARE(outcome.metadata.totalItems(), later);
}

void AllPagesJobTest::failingPageEndsTheListWithItsMetadata()
{
    serve({57, {}, 2, 0});

    AllPagesJob<Category> *job = allPagesJob(10);
    QList<Category> items;
    const AllPagesOutcome outcome = runAll(job, items);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    QCOMPARE(outcome.metadata.statusCode(), 500);
    // Pages 0 and 1 are kept. Later pages were in flight too and may have answered, but the list
    // ends before the failing page so that it has no gap.
    QCOMPARE(idsOf(items), expectedIds(0, 20));
}

void AllPagesJobTest::abortInTheMiddle()
{
    // Pages after the first answer only after a long wait.
    service.server.route("GET", catalogue, [](const HttpRequest &request) {
        HttpResponse response = answerPage({57, {}, -1, 0}, request);
        // Five seconds is far longer than the 50 ms before the abort, so only page 0 can be in by
        // then.
        if (request.queryValue(QStringLiteral("page")) != u"0") {
            response.delayMs = 5000;
        }
        return response;
    });

    AllPagesJob<Category> *job = allPagesJob(10);
    connect(job, &AllPagesJobBase::progress, job, [job] {
        // The first page is in; the next ones are on their way.
        QTimer::singleShot(50, job, &AllPagesJobBase::abort);
    });
    QList<Category> items;
    const AllPagesOutcome outcome = runAll(job, items);
    QVERIFY(outcome.finishedOnce());
    QVERIFY(outcome.aborted);
    // An abort is told apart by isAborted() and not by an error: the metadata is still the
    // successful one, and the records of page 0 are kept.
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(idsOf(items), expectedIds(0, 10));
    // No page after the four that were in flight was asked for.
    const QList<int> pages = requestedPages();
    // Page 0 plus the default four in flight gives pages 0 to 4 at most.
    QVERIFY2(std::all_of(pages.cbegin(), pages.cend(), [](int page) { return page < 5; }),
             qPrintable(QString::number(pages.size()) + QStringLiteral(" requests, last page ") +
                        QString::number(pages.isEmpty() ? -1 : pages.last())));
}

void AllPagesJobTest::abortBeforeStartSendsNothing()
{
    serve({5, {}, -1, 0});
    AllPagesJob<Category> *job = allPagesJob(10);
    int finishedCount = 0;
    connect(job, &AllPagesJobBase::finished, job, [&finishedCount] { ++finishedCount; });
    job->abort();
    // An aborted job that never started must still delete itself, though it does not emit
    // finished().
    QVERIFY(waitForDestroyed(job));
    // Gives a request sent by mistake time to reach the server before the list is checked.
    QTest::qWait(20);
    QCOMPARE(finishedCount, 0);
    QVERIFY(requestedPages().isEmpty());
}

void AllPagesJobTest::nullFirstPageGivesNullJob()
{
    // With no first page there is nothing to run, so callers must check the result for null before
    // they use it.
    auto *job = allPages([](int, int) -> ListJob<Category> * { return nullptr; }, 10);
    QCOMPARE(job, nullptr);
}

void AllPagesJobTest::worksWithAProviderOperation()
{
    // The categories of the content service answer in one page; any operation taking a page
    // and a page size fits the same way.
    service.server.route("/ocs/v1/content/categories",
                         HttpResponse::ocs("<category><id>c0</id></category>", 100, {}, 1, 10));
    Provider provider = service.provider;
    // The lambda ignores the page number, which works only because the answer gives a total of 1:
    // a second page would bring c0 again. It holds its own copy of the provider, and `mutable`
    // lets it call non-const methods on that copy.
    auto *job = allPages([provider](int, int) mutable { return provider.requestCategories(); });
    QList<Category> items;
    QVERIFY(runAll(job, items).finishedOnce());
    QCOMPARE(idsOf(items), expectedIds(0, 1));
}

QTEST_GUILESS_MAIN(AllPagesJobTest)
#include "tst_allpagesjob.moc"
