// Jobs as QFutures: results, failures, cancellation, against the local server.

#include "modelfixture.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include <Sorvane/allpagesjob.h>
#include <Sorvane/content.h>
#include <Sorvane/jobfuture.h>
#include <Sorvane/provider.h>

#include <QFuture>
#include <QPointer>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

// Turns provider jobs into futures with toFuture() and checks what the future reports when the job
// succeeds, fails, is aborted or was null. The tests wait with QTRY macros, which keep the event
// loop turning so that the request, the answer and the job's own deletion can take place. Lists
// come from the shelf that serve() installs; single items and votes get a route inside the test
// that needs them.
class JobFutureTest : public ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void listResultThroughThen();
    void itemResultThroughThen();
    void failureReachesOnFailed_data();
    void failureReachesOnFailed();
    void nullJobGivesAFailedFuture();
    void jobWithoutRecordsGivesItsMetadata();
    void allPagesGiveOneList();
    void cancellingTheFutureAbortsTheJob();
    void abortingTheJobCancelsTheFuture();
    void continuationInAContext();

private:
    void serve() override { serveShelf(service, shelf); }

    // The route installed by serve() refers to this object, so a size set at the start of a test
    // shows in the next answer.
    Shelf shelf;
};

void JobFutureTest::listResultThroughThen()
{
    shelf.size = 3;
    // The shelf does not look at the search text: its three items come back for any word, and
    // "aurora" matters just for the query compared at the end.
    QFuture<QStringList> names =
        toFuture(service.provider.searchContents({}, QStringLiteral("aurora"),
                                                 Provider::SortAlphabetical, 0, 10))
            .then([](const QList<Content> &items) {
                QStringList result;
                for (const Content &item : items) {
                    result << item.name();
                }
                return result;
            });
    // result() would block this thread, where the job was created, so the test first waits with
    // the event loop running.
    QTRY_VERIFY(names.isFinished());
    QCOMPARE(names.result(), itemNames(0, 3));
    const HttpRequest sent = service.server.lastRequest();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.path, QByteArray("/ocs/v1/content/data"));
    QCOMPARE(sent.query,
             QByteArray("categories=&distribution=&license=&search=aurora&sortmode=alpha&page=0&"
                        "pagesize=10"));
}

void JobFutureTest::itemResultThroughThen()
{
    // itemXml(5) carries the id 100 + 5, which is why the path asks for 105 and the name is "Item
    // 5".
    service.server.route("/ocs/v1/content/data/105", HttpResponse::ocs(itemXml(5)));
    QFuture<Content> item = toFuture(service.provider.requestContent(QStringLiteral("105")));
    QFuture<QString> name = item.then([](const Content &content) { return content.name(); });
    QTRY_VERIFY(name.isFinished());
    QCOMPARE(name.result(), QStringLiteral("Item 5"));
    // item was kept apart from its continuation, so its own result can still be read after name
    // has finished.
    QCOMPARE(item.result().id(), QStringLiteral("105"));
    QCOMPARE(service.server.lastRequest().path, QByteArray("/ocs/v1/content/data/105"));
}

void JobFutureTest::failureReachesOnFailed_data()
{
    QTest::addColumn<HttpResponse>("answer");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("statusCode");

    QTest::newRow("HTTP 404") << HttpResponse::text(404, "gone") << int(Metadata::TransportError)
                              << 404;
    QTest::newRow("OCS 101") << HttpResponse::ocs({}, 101, "no such item")
                             << int(Metadata::StatusError) << 101;
    // HTTP succeeds here, so the failure is not a transport error; with no OCS status to read, the
    // status code is 0.
    QTest::newRow("not OCS") << HttpResponse::text(200, "<html/>", "text/html")
                             << int(Metadata::StatusError) << 0;
}

void JobFutureTest::failureReachesOnFailed()
{
    QFETCH(HttpResponse, answer);
    QFETCH(int, error);
    QFETCH(int, statusCode);
    service.server.route("/ocs/v1/content/data/9", answer);
    bool continued = false;
    QFuture<int> outcome =
        toFuture(service.provider.requestContent(QStringLiteral("9")))
            .then([&continued](const Content &) {
                continued = true;
                return -1;
            })
            .onFailed([](const JobFailure &failure) {
                // One int carries both values: for the 404 row it is TransportError * 1000 + 404.
                // That stays unambiguous as long as status codes are below 1000.
                return int(failure.metadata().error()) * 1000 + failure.metadata().statusCode();
            });
    QTRY_VERIFY(outcome.isFinished());
    QVERIFY(!continued);
    QCOMPARE(outcome.result(), error * 1000 + statusCode);
}

void JobFutureTest::nullJobGivesAFailedFuture()
{
    // A provider that is not valid builds no job; the future says so at once.
    Provider invalid;
    QFuture<Content> future = toFuture(invalid.requestContent(QStringLiteral("1")));
    // Checked without a QTRY wait: the future has to be finished when toFuture() returns.
    QVERIFY(future.isFinished());
    QString why;
    future
        .onFailed([&why](const JobFailure &failure) {
            why = failure.metadata().statusString();
            return Content();
        })
        .waitForFinished();
    QVERIFY(!why.isEmpty());
    try {
        // waitForFinished() rethrows the stored failure, so QFAIL is reached just when nothing was
        // thrown. The onFailed() above handled the failure for its own returned future and left
        // this one failed.
        future.waitForFinished();
        QFAIL("a failed future throws");
    } catch (const JobFailure &failure) {
        QCOMPARE(failure.metadata().error(), Metadata::TransportError);
        QVERIFY(QByteArray(failure.what()).contains("No request was sent"));
    }
    QCOMPARE(service.server.requestCount(), 0);
}

void JobFutureTest::jobWithoutRecordsGivesItsMetadata()
{
    service.server.route("POST", "/ocs/v1/content/vote/105",
                         [](const HttpRequest &) { return HttpResponse::ocs({}, 100, "voted"); });
    QFuture<Metadata> vote = toFuture(service.provider.voteForContent(QStringLiteral("105"), 80));
    QTRY_VERIFY(vote.isFinished());
    QCOMPARE(vote.result().message(), QStringLiteral("voted"));
    const HttpRequest sent = service.server.lastRequest();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.body, QByteArray("vote=80"));
}

void JobFutureTest::allPagesGiveOneList()
{
    shelf.size = 25;
    Provider provider = service.provider;
    auto *job = allPages(
        [provider](int page, int size) mutable {
            return provider.searchContents({}, QString(), Provider::SortNewest, uint(page),
                                           uint(size));
        },
        10);
    QFuture<QList<Content>> all = toFuture(job);
    QTRY_VERIFY(all.isFinished());
    QCOMPARE(all.result().size(), 25);
    QCOMPARE(all.result().last().name(), QStringLiteral("Item 24"));
    // 25 records in pages of 10 take three requests: 10, 10 and 5.
    QCOMPARE(pagesAsked(service.server).size(), 3);
}

void JobFutureTest::cancellingTheFutureAbortsTheJob()
{
    service.server.route("GET", "/ocs/v1/content/data/3",
                         [](const HttpRequest &) { return silence(); });
    QPointer<ItemJob<Content>> job = service.provider.requestContent(QStringLiteral("3"));
    QFuture<Content> future = toFuture(job.data());
    bool canceled = false;
    QFuture<Content> after = future.onCanceled([&canceled] {
        canceled = true;
        return Content();
    });
    // Cancelling has to hit a job in flight, so the test waits until the request has reached the
    // server, whose silence keeps it open.
    QTRY_COMPARE(service.server.requestCount(), 1);
    future.cancel();
    QVERIFY(waitForDestroyed(job));
    QTRY_VERIFY(after.isFinished());
    QVERIFY(canceled);
    QVERIFY(future.isCanceled());
}

void JobFutureTest::abortingTheJobCancelsTheFuture()
{
    service.server.route("GET", "/ocs/v1/content/data/3",
                         [](const HttpRequest &) { return silence(); });
    QPointer<ItemJob<Content>> job = service.provider.requestContent(QStringLiteral("3"));
    QFuture<Content> future = toFuture(job.data());
    bool continued = false;
    QFuture<void> after = future.then([&continued](const Content &) { continued = true; });
    QTRY_COMPARE(service.server.requestCount(), 1);
    // An aborted job read nothing: its future does not pretend to have a result.
    job->abort();
    QVERIFY(waitForDestroyed(job));
    QTRY_VERIFY(future.isFinished());
    QVERIFY(future.isCanceled());
    // A cancelled future skips its then() continuation, just as a failed one does.
    QVERIFY(!continued);

    // A job aborted before it was sent goes away without finished(): the future is cancelled
    // all the same instead of waiting forever.
    QPointer<ItemJob<Content>> unsent = service.provider.requestContent(QStringLiteral("4"));
    QFuture<Content> never = toFuture(unsent.data());
    // abort() runs before control returns to the event loop, so no request for item 4 goes out and
    // the count below stays at 1.
    unsent->abort();
    QVERIFY(waitForDestroyed(unsent));
    QTRY_VERIFY(never.isFinished());
    QVERIFY(never.isCanceled());
    QCOMPARE(service.server.requestCount(), 1);
}

void JobFutureTest::continuationInAContext()
{
    shelf.size = 2;
    QObject context;
    // Starts as null so that the comparison also fails if the continuation did not run; the
    // context object lives in this thread, so the continuation must run here too.
    QThread *ranIn = nullptr;
    QFuture<void> done =
        toFuture(service.provider.searchContents({}, QString(), Provider::SortNewest, 0, 10))
            .then(&context, [&ranIn](const QList<Content> &) { ranIn = QThread::currentThread(); });
    QTRY_VERIFY(done.isFinished());
    QCOMPARE(ranIn, QThread::currentThread());
}

QTEST_GUILESS_MAIN(JobFutureTest)
#include "tst_jobfuture.moc"
