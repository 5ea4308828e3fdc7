// Every page of a paged list as one job, against the local server.

#include "jobfixture.h"
#include "servicesuite.h"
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
    // Tests fill this by position as {size, totalFor, failingPage, delayMs}, so the order of the
    // fields matters; maxPageSize comes last and stays 0 when left out.
    int size = 0;
    // When set, it replaces `size` altogether: the number it returns is both the announced total
    // and the end of the records for that page.
    std::function<int(int page)> totalFor;
    // Page numbers start at 0, so -1 matches no page and every page answers normally.
    int failingPage = -1;
    // Applies to successful answers; the 500 of the failing page is returned before the delay is
    // set and goes out at once.
    int delayMs = 0;
    /// The most records the server puts on a page, whatever the request asks (0: no bound).
    int maxPageSize = 0;
};

// Cuts the requested page out of the catalogue. With size 57 and pages of 10, page 5 runs from 50
// to min(60, 57) and carries c50 to c56. A page past the end is a success with no records, not an
// error.
HttpResponse answerPage(const Catalogue &catalogue, const HttpRequest &request)
{
    const int page = request.queryValue(QStringLiteral("page")).toInt();
    int pageSize = request.queryValue(QStringLiteral("pagesize")).toInt();
    // The cut size also moves the start of later pages and is reported back as the items per page,
    // as from a server that silently applies its own limit.
    if (catalogue.maxPageSize > 0) {
        pageSize = std::min(pageSize, catalogue.maxPageSize);
    }
    if (page == catalogue.failingPage) {
        return HttpResponse::text(500, "down for maintenance");
    }
    const int total = catalogue.totalFor ? catalogue.totalFor(page) : catalogue.size;
    QByteArray data;
    for (int i = page * pageSize; i < std::min((page + 1) * pageSize, total); ++i) {
        data += "<category><id>c" + QByteArray::number(i) + "</id></category>";
    }
    HttpResponse response = HttpResponse::ocs(data, 100, {}, total, pageSize);
    response.delayMs = catalogue.delayMs;
    return response;
}

// The range is half open: (0, 20) gives c0 to c19, and equal bounds give an empty list, which the
// row with no records relies on.
QStringList expectedIds(int from, int to)
{
    QStringList ids;
    for (int i = from; i < to; ++i) {
        ids << QStringLiteral("c%1").arg(i);
    }
    return ids;
}

/// A page of `records` categories from `first` on, with a "totalitems" element holding `total`
/// as the server wrote it (not necessarily a number).
HttpResponse pageWithTotal(int first, int records, const QByteArray &total)
{
    QByteArray data;
    for (int i = first; i < first + records; ++i) {
        data += "<category><id>c" + QByteArray::number(i) + "</id></category>";
    }
    // The total goes in as raw bytes, so text or a number too large for an int can be sent. The
    // "itemsperpage" is fixed at 1 whatever the page holds: a job that adopted it would start
    // asking for pages of one record, which serverThatLies() would notice.
    return HttpResponse::text(200,
                              "<?xml version=\"1.0\"?><ocs><meta><status>ok</status>"
                              "<statuscode>100</statuscode><totalitems>" +
                                  total +
                                  "</totalitems><itemsperpage>1</itemsperpage></meta>"
                                  "<data>" +
                                  data + "</data></ocs>",
                              "text/xml");
}

/// Servers that lie about their list, one way each.
enum class Lie {
    /// "totalitems" 10^9 and a new full page for every request, for ever.
    NeverEnds,
    /// The same full page for every page number, "totalitems" 10^6.
    RepeatsAPage,
    /// "totalitems" grows by a page with every page.
    GrowingTotal,
    /// A full first page beside a "totalitems" of "lots", 2^31 or 10^12.
    UnreadableTotal,
    // 2147483648 is one more than a 32-bit int can hold, while 10^12 is far past it but still fits
    // 64 bits, so the two cover both a narrow overflow and a wide one.
    TotalPastInt,
    TotalPastInt64ish,
    /// A short second page although "totalitems" says 1000.
    ShortPage,
};

// Builds the answer for one lie from nothing but the page number and size, with no state kept
// between requests, so pages may be asked for in any order or in parallel.
HttpResponse lyingAnswer(Lie lie, int page, int pageSize)
{
    const int first = page * pageSize;
    switch (lie) {
    case Lie::NeverEnds:
        return pageWithTotal(first, pageSize, "1000000000");
    case Lie::RepeatsAPage:
        // The records start at 0 instead of `first`, so page 1 carries the same ids as page 0
        // while the total still promises more.
        return pageWithTotal(0, pageSize, "1000000");
    case Lie::GrowingTotal:
        // With pages of 10, page 0 announces 20, page 1 announces 30 and page 2 would announce 40:
        // the end is always one page beyond the page just read.
        return pageWithTotal(first, pageSize, QByteArray::number(first + 2 * pageSize));
    case Lie::UnreadableTotal:
        return pageWithTotal(first, pageSize, "lots");
    case Lie::TotalPastInt:
        return pageWithTotal(first, pageSize, "2147483648");
    case Lie::TotalPastInt64ish:
        return pageWithTotal(first, pageSize, "1000000000000");
    case Lie::ShortPage:
        // With pages of 10, page 1 holds 5 records, c10 to c14, and page 2 would start at c20,
        // leaving a gap that the job must not paper over.
        return pageWithTotal(first, page == 1 ? pageSize / 2 : pageSize, "1000");
    }
    // Reached for a value outside the enumerators; without a default label the compiler can still
    // warn when a new lie has no case.
    return HttpResponse::text(500, "unknown lie");
}

/// How an all-pages job ended, as its finished() receivers saw it.
struct AllPagesOutcome : JobOutcome
{
    bool aborted = false;
    // Starts as Complete, so a job that never emitted finished() would look successful here; check
    // finishedOnce() before trusting the outcome.
    AllPagesJobBase::Outcome outcome = AllPagesJobBase::Outcome::Complete;
};

/// Starts the job and runs the event loop until it has deleted itself; keeps its records.
template<class T> AllPagesOutcome runAll(AllPagesJob<T> *job, QList<T> &items)
{
    // The handler writes to this local and to the caller's list by reference, so both have to stay
    // alive until the wait below is over.
    AllPagesOutcome outcome;
    // The results are copied inside the handler because the job deletes itself after finishing and
    // can't be asked once the wait returns. Connecting before start() makes sure that no early
    // signal is missed.
    QObject::connect(job, &AllPagesJobBase::finished, job, [&outcome, &items, job] {
        ++outcome.finishedCount;
        outcome.metadata = job->metadata();
        outcome.aborted = job->isAborted();
        outcome.outcome = job->outcome();
        items = job->itemList();
    });
    job->start();
    outcome.destroyed = waitForDestroyed(job);
    return outcome;
}

} // namespace

// Test data columns pass their values through Qt's metatype system. The macro has to stand at
// global scope, hence after the unnamed namespace that holds the enum.
Q_DECLARE_METATYPE(Lie)

class AllPagesJobTest : public ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these slots in the order declared, and a slot ending in _data supplies the rows
    // for the slot of the same name before it runs.
    void readsEveryPage_data();
    void readsEveryPage();
    void keepsTheCallersPageSize();
    void defaultCapBoundsAnEndlessList();
    void serverThatLies_data();
    void serverThatLies();
    void keepsTheBoundOfPagesInFlight_data();
    void keepsTheBoundOfPagesInFlight();
    void followsATotalThatChanges_data();
    void followsATotalThatChanges();
    void failingPageEndsTheListWithItsMetadata();
    void lowestFailingPageWinsOutOfOrder();
    void pageWithoutAJobFails();
    void abortInTheMiddle();
    void abortBeforeStartSendsNothing();
    void nullFirstPageGivesNullJob();
    void worksWithAProviderOperation();

private:
    // Builds the request for one page without starting it. The leading slash of `catalogue` is
    // dropped for url(), so "/ocs/v1/catalogue3" is passed as "ocs/v1/catalogue3", while routes
    // and request paths keep the slash.
    ListJob<Category> *page(int page, int pageSize)
    {
        QUrl url = service.server.url(QString::fromLatin1(catalogue.mid(1)));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("page"), QString::number(page));
        query.addQueryItem(QStringLiteral("pagesize"), QString::number(pageSize));
        url.setQuery(query);
        return new ListJob<Category>(service.platform.get(), QNetworkRequest(url));
    }
    void serve(const Catalogue &content)
    {
        // The handler holds its own copy of the content: callers pass temporaries, and requests
        // arrive long after this call has returned.
        service.server.route("GET", catalogue, [content](const HttpRequest &request) {
            return answerPage(content, request);
        });
    }
    // The page function captures the suite and reads `catalogue` when a page is built, not when
    // the job is created, so the path must not change while the job runs.
    AllPagesJob<Category> *allPagesJob(int pageSize)
    {
        return allPages([this](int number, int size) { return page(number, size); }, pageSize);
    }
    // Gives the pages the server was asked for on the current path. They are sorted because
    // parallel requests may arrive in any order; duplicates stay in, so a page fetched twice
    // breaks a comparison with the expected list.
    QList<int> requestedPages() const
    {
        QList<int> pages;
        for (const HttpRequest &request : service.server.requests()) {
            if (request.path == catalogue) {
                pages << request.queryValue(QStringLiteral("page")).toInt();
            }
        }
        std::sort(pages.begin(), pages.end());
        return pages;
    }

    // Moves to a new path without adding a route to it; a test then installs its answers with
    // serve(content) or with a route of its own. The counter is raised first, so the first path
    // ends in 1.
    void serve() override { catalogue = "/ocs/v1/catalogue" + QByteArray::number(++testNumber); }
    /// The path of the catalogue: a test of its own keeps late requests of earlier tests apart.
    QByteArray catalogue;
    int testNumber = 0;
};

// A `maxRecords` of 0 means no cap. An empty list still costs one request, since the total is
// unknown before page 0 answers, whereas a list of exactly 10 needs no further request to find its
// end. A cap of 25 needs three pages of 10 and drops five records; a cap of 30 fills three pages
// and must not ask for a fourth.
void AllPagesJobTest::readsEveryPage_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("maxRecords");
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("pages");

    QTest::newRow("empty") << 0 << 10 << 0 << 0 << QList<int>{0};
    QTest::newRow("one") << 1 << 10 << 0 << 1 << QList<int>{0};
    QTest::newRow("exactly one full page") << 10 << 10 << 0 << 10 << QList<int>{0};
    QTest::newRow("57 in pages of 10") << 57 << 10 << 0 << 57 << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("at most 25 of 57") << 57 << 10 << 25 << 25 << QList<int>{0, 1, 2};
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
    // Passing 0 is not the same as leaving the cap alone: it removes the default one.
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
    // The metadata keeps the server's total even when a cap cut the list: at most 25 of 57 still
    // reports 57.
    QCOMPARE(outcome.metadata.totalItems(), size);
    QCOMPARE(idsOf(items), expectedIds(0, records));
    QCOMPARE(requestedPages(), pages);
    for (const HttpRequest &request : service.server.requests()) {
        if (request.path == catalogue) {
            QCOMPARE(request.queryValue(QStringLiteral("pagesize")).toInt(), pageSize);
        }
    }
    // One progress signal is expected for each page read, in the empty list too. This check also
    // guards the call of last() below, which needs at least one entry.
    QCOMPARE(progress.size(), pages.size());
    QCOMPARE(progress.last().first, records);
    // The expected count is the announced total, bounded by the cap, from the first page on.
    for (const auto &[read, expected] : std::as_const(progress)) {
        QCOMPARE(expected, maxRecords > 0 ? std::min(size, maxRecords) : size);
        QVERIFY(read <= expected);
    }
    // A cap counts as Capped when it really left records out: 25 of 57 does, while 100 of 57 is a
    // complete list.
    QCOMPARE(outcome.outcome, maxRecords > 0 && size > maxRecords
                                  ? AllPagesJobBase::Outcome::Capped
                                  : AllPagesJobBase::Outcome::Complete);
}

void AllPagesJobTest::keepsTheCallersPageSize()
{
    // Asked for pages of 25, the server sends pages of 10 and says so in "itemsperpage": the job
    // does not switch to the server's size (more requests than the caller chose), and the short
    // page that ends the list before its total shows as an incomplete list.
    Catalogue content;
    content.size = 57;
    content.maxPageSize = 10;
    serve(content);
    QList<Category> items;
    const AllPagesOutcome outcome = runAll(allPagesJob(25), items);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.outcome, AllPagesJobBase::Outcome::Incomplete);
    // The server itself reported success, so its code 100 stays in place; the error is the job's
    // own verdict on the length of the list.
    QCOMPARE(outcome.metadata.error(), Metadata::StatusError);
    QCOMPARE(outcome.metadata.statusCode(), 100);
    QCOMPARE(outcome.metadata.message(),
             QStringLiteral("The list ended after 10 of the 57 records the server announced"));
    // The metadata names the size the caller asked for, not the 10 that the server reported.
    QCOMPARE(outcome.metadata.itemsPerPage(), 25);
    QCOMPARE(idsOf(items), expectedIds(0, 10));
    QCOMPARE(requestedPages(), QList<int>{0});
    QCOMPARE(service.server.requests().first().queryValue(QStringLiteral("pagesize")),
             QStringLiteral("25"));
}

void AllPagesJobTest::defaultCapBoundsAnEndlessList()
{
    service.server.route("GET", catalogue, [](const HttpRequest &request) {
        return lyingAnswer(Lie::NeverEnds, request.queryValue(QStringLiteral("page")).toInt(),
                           request.queryValue(QStringLiteral("pagesize")).toInt());
    });
    // No cap is set here, so the default has to stop the reading; nothing in the server's answers
    // would.
    AllPagesJob<Category> *job = allPagesJob(100);
    QCOMPARE(job->maxRecords(), AllPagesJobBase::DefaultMaxRecords);
    int lastExpected = 0;
    connect(job, &AllPagesJobBase::progress, job,
            [&lastExpected](int, int expected) { lastExpected = expected; });
    QList<Category> items;
    const AllPagesOutcome outcome = runAll(job, items);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.outcome, AllPagesJobBase::Outcome::Capped);
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(items.size(), AllPagesJobBase::DefaultMaxRecords);
    // The expected count follows the cap and not the 10^9 the server announced, so a progress
    // display could still reach its end.
    QCOMPARE(lastExpected, AllPagesJobBase::DefaultMaxRecords);
    // Dividing gives the right number of pages as long as the default cap is a multiple of the
    // page size of 100; with another cap the last, partly used page would have to be added.
    QCOMPARE(requestedPages().size(), AllPagesJobBase::DefaultMaxRecords / 100);
}

void AllPagesJobTest::serverThatLies_data()
{
    QTest::addColumn<Lie>("lie");
    QTest::addColumn<int>("maxRecords");
    QTest::addColumn<AllPagesJobBase::Outcome>("expected");
    QTest::addColumn<int>("records");
    /// The most page requests the job may make.
    QTest::addColumn<int>("mostRequests");
    QTest::addColumn<QString>("message");

    using O = AllPagesJobBase::Outcome;
    // 55 records in pages of 10 take six requests, and the last five records of the sixth page are
    // dropped.
    QTest::newRow("never ends, cap 55")
        << Lie::NeverEnds << 55 << O::Capped << 55 << 6 << QString();
    // Without a cap, a repeated page is what ends the list.
    QTest::newRow("repeats a page, no cap")
        << Lie::RepeatsAPage << 0 << O::Incomplete << 10 << 5
        << QStringLiteral("The list ended early: page 1 repeats page 0");
    // Five requests are the most: page 0 goes alone because its total is needed first, then up to
    // four pages are in flight before page 1 is recognised as a repeat. The ten repeated records
    // are not added. The same bound holds for the short page below.
    QTest::newRow("repeats a page")
        << Lie::RepeatsAPage << 1000 << O::Incomplete << 10 << 5
        << QStringLiteral("The list ended early: page 1 repeats page 0");
    // Page 0 announces 20, which fixes the length at two pages; the 30 announced by page 1 is
    // ignored.
    QTest::newRow("growing total")
        << Lie::GrowingTotal << 1000 << O::Complete << 20 << 2 << QString();
    // The three totals below share one message because text and numbers too large for the job all
    // read as 0. A full page beside a total of 0 contradicts itself, so the job keeps that page
    // and asks for no more.
    const QString unreadable = QStringLiteral("The list ended early: page 0 holds 10 records "
                                              "beside a \"totalitems\" of 0 (unreadable or too "
                                              "small)");
    QTest::newRow("totalitems lots")
        << Lie::UnreadableTotal << 1000 << O::Incomplete << 10 << 1 << unreadable;
    QTest::newRow("totalitems 2^31")
        << Lie::TotalPastInt << 1000 << O::Incomplete << 10 << 1 << unreadable;
    QTest::newRow("totalitems 10^12")
        << Lie::TotalPastInt64ish << 1000 << O::Incomplete << 10 << 1 << unreadable;
    // 10 records from page 0 and 5 from page 1 make 15. Pages 2 to 4 may already have been
    // fetched, but their records lie behind the gap and are left out.
    QTest::newRow("short page before the total")
        << Lie::ShortPage << 1000 << O::Incomplete << 15 << 5
        << QStringLiteral("The list ended after 15 of the 1000 records the server announced");
}

void AllPagesJobTest::serverThatLies()
{
    QFETCH(Lie, lie);
    QFETCH(int, maxRecords);
    QFETCH(AllPagesJobBase::Outcome, expected);
    QFETCH(int, records);
    QFETCH(int, mostRequests);
    QFETCH(QString, message);
    service.server.route("GET", catalogue, [lie](const HttpRequest &request) {
        return lyingAnswer(lie, request.queryValue(QStringLiteral("page")).toInt(),
                           request.queryValue(QStringLiteral("pagesize")).toInt());
    });
    AllPagesJob<Category> *job = allPagesJob(10);
    job->setMaxRecords(maxRecords);
    QList<Category> items;
    const AllPagesOutcome outcome = runAll(job, items);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.outcome, expected);
    // Among the outcomes in these rows, Incomplete alone is an error; a capped list is a success
    // with an empty message, so a caller has to read outcome() to learn that it was cut.
    QCOMPARE(outcome.metadata.error(), expected == AllPagesJobBase::Outcome::Incomplete
                                           ? Metadata::StatusError
                                           : Metadata::Success);
    QCOMPARE(outcome.metadata.message(), message);
    QCOMPARE(items.size(), records);
    if (lie != Lie::RepeatsAPage) {
        QCOMPARE(idsOf(items), expectedIds(0, records));
    }
    const QList<int> pages = requestedPages();
    // An upper bound and not an exact count, because how many parallel pages were sent before the
    // job gave up depends on timing.
    QVERIFY2(pages.size() <= mostRequests, qPrintable(QString::number(pages.size())));
    // Every request asked for the caller's page size, whatever "itemsperpage" said.
    for (const HttpRequest &request : service.server.requests()) {
        QCOMPARE(request.queryValue(QStringLiteral("pagesize")), QStringLiteral("10"));
    }
}

void AllPagesJobTest::keepsTheBoundOfPagesInFlight_data()
{
    // When `set` is false the job keeps its default and `bound` is not used; `most` is the peak
    // expected in either case.
    QTest::addColumn<bool>("set");
    QTest::addColumn<int>("bound");
    QTest::addColumn<int>("most");
    QTest::newRow("default") << false << 0 << 4;
    QTest::newRow("one") << true << 1 << 1;
    QTest::newRow("two") << true << 2 << 2;
    // A bound below one still reads every page, one at a time.
    QTest::newRow("zero") << true << 0 << 1;
    QTest::newRow("negative") << true << -3 << 1;
}

void AllPagesJobTest::keepsTheBoundOfPagesInFlight()
{
    QFETCH(bool, set);
    QFETCH(int, bound);
    QFETCH(int, most);
    // Every answer waits a little, so that requests overlap as far as the job lets them.
    serve({95, {}, -1, 30});
    AllPagesJob<Category> *job = allPagesJob(10);
    QCOMPARE(job->maxInFlight(), 4);
    if (set) {
        job->setMaxInFlight(bound);
        // The setter raises values below one, so 0 and -3 both read back as 1; a bound of 0 taken
        // literally would never let a page be sent.
        QCOMPARE(job->maxInFlight(), most);
    }
    int mostOpen = 0;
    RecordingPlatform *platform = service.platform.get();
    // Whenever a request reaches the server, the replies not yet finished are counted and the
    // highest count is kept. With the job as context, the connection ends with the job, before the
    // local it writes to goes out of scope.
    connect(&service.server, &OcsServer::requestReceived, job, [platform, &mostOpen] {
        const auto open =
            std::count_if(platform->replies.cbegin(), platform->replies.cend(),
                          [](const auto &reply) { return reply && !reply->isFinished(); });
        mostOpen = std::max(mostOpen, int(open));
    });
    QList<Category> items;
    QVERIFY(runAll(job, items).finishedOnce());
    QCOMPARE(items.size(), 95);
    // Equality checks both sides: the job never went over its bound, and it also made full use of
    // it.
    QCOMPARE(mostOpen, most);
    // The parentheses keep the commas of the list from being read as separate macro arguments.
    QCOMPARE(requestedPages(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

void AllPagesJobTest::followsATotalThatChanges_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("later");
    QTest::addColumn<int>("records");

    // The first answer fixes the length: a server cannot keep the list going by raising it.
    QTest::newRow("grows") << 20 << 35 << 20;
    // A lower total does shorten the list. Page 0 says 45, page 1 says 25, so page 2 brings c20 to
    // c24 and is the last.
    QTest::newRow("shrinks") << 45 << 25 << 25;
    // Page 0 has already delivered ten records when page 1 comes back empty with a total of 8;
    // records once read are kept, hence 10 and not 8.
    QTest::newRow("shrinks to the first page") << 45 << 8 << 10;
}

void AllPagesJobTest::followsATotalThatChanges()
{
    QFETCH(int, first);
    QFETCH(int, later);
    QFETCH(int, records);
    // The size of 0 has no effect, since the function supplies the total for all pages.
    serve({0, [first, later](int page) { return page == 0 ? first : later; }, -1, 0});

    AllPagesJob<Category> *job = allPagesJob(10);
    // One page at a time makes the order certain: the lower total of page 1 is known before the
    // job decides about page 2.
    job->setMaxInFlight(1);
    QList<Category> items;
    const AllPagesOutcome outcome = runAll(job, items);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(idsOf(items), expectedIds(0, records));
    // The lowest total seen is reported, which may be less than the number of records kept: 8
    // beside 10 records in the last row.
    QCOMPARE(outcome.metadata.totalItems(), std::min(first, later));
    QCOMPARE(outcome.outcome, AllPagesJobBase::Outcome::Complete);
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
    // Pages 0 and 1 come before the failure and are kept. Pages 3 and 4 may have been in flight
    // beside page 2, but their records are dropped, so the result has no hole in it.
    QCOMPARE(idsOf(items), expectedIds(0, 20));
}

void AllPagesJobTest::lowestFailingPageWinsOutOfOrder()
{
    // Page 3 fails at once, page 2 only later: the list ends before page 2, with its answer.
    service.server.route("GET", catalogue, [](const HttpRequest &request) {
        const int page = request.queryValue(QStringLiteral("page")).toInt();
        if (page == 2) {
            HttpResponse response = HttpResponse::text(500, "down for maintenance");
            response.delayMs = 300;
            return response;
        }
        if (page == 3) {
            return HttpResponse::text(503, "overloaded");
        }
        HttpResponse response = answerPage({57, {}, -1, 0}, request);
        // Page 0 answers at once because the others wait for its total. Then page 3 fails first,
        // pages 1 and 4 follow after 100 ms, and page 2 fails last after 300 ms.
        response.delayMs = page == 0 ? 0 : 100;
        return response;
    });
    QList<Category> items;
    const AllPagesOutcome outcome = runAll(allPagesJob(10), items);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.outcome, AllPagesJobBase::Outcome::Failed);
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    // The code tells the two failures apart: 503 would mean that the job ended on the first
    // failure to arrive instead of waiting for the pages before it.
    QCOMPARE(outcome.metadata.statusCode(), 500);
    QCOMPARE(idsOf(items), expectedIds(0, 20));
}

void AllPagesJobTest::pageWithoutAJobFails()
{
    serve({57, {}, -1, 0});
    auto *job = allPages(
        [this](int number, int size) { return number == 2 ? nullptr : page(number, size); }, 10);
    // With one page in flight, pages 0 and 1 are finished before page 2 is tried, so the list of
    // requests checked at the end is exact.
    job->setMaxInFlight(1);
    QList<Category> items;
    const AllPagesOutcome outcome = runAll(job, items);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.outcome, AllPagesJobBase::Outcome::Failed);
    // No server answer exists for this page, so the job makes up the metadata itself, as a
    // transport error that names the page in its status string.
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    QCOMPARE(outcome.metadata.statusString(),
             QStringLiteral("No request could be built for page 2"));
    QCOMPARE(idsOf(items), expectedIds(0, 20));
    QCOMPARE(requestedPages(), (QList<int>{0, 1}));
}

void AllPagesJobTest::abortInTheMiddle()
{
    // Pages after the first answer only after a long wait.
    service.server.route("GET", catalogue, [](const HttpRequest &request) {
        HttpResponse response = answerPage({57, {}, -1, 0}, request);
        if (request.queryValue(QStringLiteral("page")) != u"0") {
            // Far longer than the 50 ms until the abort, so these pages can't finish first and add
            // records.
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
    QCOMPARE(outcome.outcome, AllPagesJobBase::Outcome::Aborted);
    // An abort is not an error: finished() is still emitted once, with success and the records
    // read so far. Code that must tell it from a full list has to ask isAborted() or outcome().
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(idsOf(items), expectedIds(0, 10));
    // No page after the four that were in flight was asked for.
    const QList<int> pages = requestedPages();
    // Page 0 and the four pages after it are allowed; a page 5 would mean that the abort had freed
    // a slot and the job had filled it.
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
    // start() is never called. Unlike an abort in the middle, this one emits no finished(), yet
    // the job still deletes itself, so a caller can drop an unused job this way.
    job->abort();
    QVERIFY(waitForDestroyed(job));
    // Gives a stray signal or request time to arrive; without it the two checks below could pass
    // too early.
    QTest::qWait(20);
    QCOMPARE(finishedCount, 0);
    QVERIFY(requestedPages().isEmpty());
}

void AllPagesJobTest::nullFirstPageGivesNullJob()
{
    // The function is asked for page 0 while the job is being created, and without that page there
    // is no job to return, so callers must be ready for null. A later page without a job ends a
    // running list as Failed instead, as in pageWithoutAJobFails().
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
    // The lambda owns a copy of the provider, and `mutable` allows a non-const call on it. The
    // page size is left to the default of allPages().
    auto *job = allPages([provider](int, int) mutable { return provider.requestCategories(); });
    QList<Category> items;
    QVERIFY(runAll(job, items).finishedOnce());
    QCOMPARE(idsOf(items), expectedIds(0, 1));
}

// Runs the tests with a QCoreApplication, which supplies the event loop for network and timers
// without a display. The moc include after it is needed because the class with Q_OBJECT is defined
// in a .cpp file.
QTEST_GUILESS_MAIN(AllPagesJobTest)
#include "tst_allpagesjob.moc"
