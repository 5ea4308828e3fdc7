// The shared construction path of the request operations: ids as single path segments, query
// values that reach the server unchanged, and the null job for what cannot form a request.

#include "jobfixture.h"
#include "provider_p.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/itemdeletejob.h>
#include <Sorvane/listjob.h>
#include <Sorvane/postjob.h>
#include <Sorvane/putjob.h>

#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

using QueryList = QList<std::pair<QString, QString>>;

// Follows ids and query values from an OcsPath and QueryItems through the request functions of
// ProviderPrivate to a local server, and compares what arrives with what was put in. Some tests
// stop at the text of a path or URL; the others run jobs and read the requests the server
// recorded. serve() gives d its base URL, its platform and a route that answers, so it has to run
// before any test that uses d. noJobWithoutARequest() replaces the platform or base URL for some
// rows, and tests after it depend on serve() setting them again.
class RequestPathTest : public ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void joinedUrlAsItsText_data();
    void joinedUrlAsItsText();
    void encodeSegment_data();
    void encodeSegment();
    void ocsPath_data();
    void ocsPath();
    void optionalSegment_data();
    void optionalSegment();
    void idsReachTheServer_data();
    void idsReachTheServer();
    void noJobWithoutARequest_data();
    void noJobWithoutARequest();
    void queryValuesReachTheServer_data();
    void queryValuesReachTheServer();
    void queryOrder();

private:
    void serve() override;

    // Used directly, with no Provider around it. Its platform pointer does not own anything: it
    // points at the fixture's platform or at a local object of a test.
    ProviderPrivate d;
};

void RequestPathTest::joinedUrlAsItsText_data()
{
    QTest::addColumn<QString>("base");
    // Each text also serves as the name of its row. The literal with the two UTF-8 bytes is split
    // after them, because the letters b and e that follow are hexadecimal digits and would be read
    // as part of the escape.
    const char *const bases[] = {
        "http://127.0.0.1:8080/ocs/v1/",
        "http://example.test/v1",
        "http://example.test",
        "http://Example.TEST:80/a%20b/",
        "http://example.test/a b/",
        "http://example.test/%7Ex/",
        "http://example.test/a%2Fb/",
        "http://example.test/v1//",
        "https://u:p@example.test/",
        "http://[::1]:8080/ocs/",
        "http://example.test/\xC3\xBC"
        "ber/",
        "http://example.test/v1?x=1",
        "http://example.test/v1#part",
        "http://example.test/%zz/",
        "ocs/v1/",
    };
    for (const char *base : bases) {
        QTest::newRow(base) << QString::fromUtf8(base);
    }
}

// A request URL joined from the parsed base is the URL its whole text gives.
void RequestPathTest::joinedUrlAsItsText()
{
    QFETCH(QString, base);
    // A local object, so that the many bases tried here leave the shared d alone.
    ProviderPrivate joined;
    joined.setBaseUrl(QUrl(base));
    // Every path is tried with every base, 13 paths for each of the 15 rows. They include ones
    // that a parser treats specially: dot segments, a query or fragment mark, a broken percent
    // sequence and a leading slash.
    const char *const paths[] = {"config", "content/data/42", "a/../b", "",    "x/",  "./x",
                                 "~u",     "a%20b",           "a b",    "a?b", "a#b", "%zz",
                                 "/lead"};
    for (const char *path : paths) {
        const QString relative = QString::fromLatin1(path);
        // The reference value comes from joining the two texts first and parsing them as one, so a
        // mark such as the one in "a?b" takes effect as it would in any URL.
        const QUrl expected(joined.baseUrlText + relative, QUrl::TolerantMode);
        const QUrl url = joined.createUrl(relative);
        QCOMPARE(url, expected);
        // The encoded text, the readable text and the validity have to agree too, so that no
        // reader of the URL can tell how it was joined.
        QCOMPARE(url.toEncoded(), expected.toEncoded());
        QCOMPARE(url.toString(), expected.toString());
        QCOMPARE(url.isValid(), expected.isValid());
    }
}

void RequestPathTest::serve()
{
    // The path has to match the prefix of the route below, otherwise the requests would miss the
    // prepared answer.
    d.setBaseUrl(service.server.url(QStringLiteral("ocs/v1/")));
    d.platform = service.platform.get();
    // One fixed category for any path and method. The tests therefore judge the requests sent and
    // not the data returned.
    service.server.routePrefix("/ocs/v1/", [](const HttpRequest &) {
        return HttpResponse::ocs("<category><id>1</id></category>");
    });
}

void RequestPathTest::encodeSegment_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("segment");

    // Letters, digits and the four marks - _ . ~ are the unreserved characters of a URL and stay
    // as they are.
    QTest::newRow("plain") << QStringLiteral("Abc-1_2.3~") << QStringLiteral("Abc-1_2.3~");
    // Left as it is, the slash would split one id into two path segments.
    QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a%2Fb");
    QTest::newRow("question mark") << QStringLiteral("a?b=1") << QStringLiteral("a%3Fb%3D1");
    QTest::newRow("hash") << QStringLiteral("a#b") << QStringLiteral("a%23b");
    QTest::newRow("percent") << QStringLiteral("100%") << QStringLiteral("100%25");
    // The id is plain text, not something already encoded. Its percent sign becomes %25, so a
    // server that decodes once gets "%41" back and not "A".
    QTest::newRow("encoded-looking") << QStringLiteral("%41") << QStringLiteral("%2541");
    QTest::newRow("space") << QStringLiteral("a b") << QStringLiteral("a%20b");
    QTest::newRow("plus") << QStringLiteral("c++") << QStringLiteral("c%2B%2B");
    // Encoding works on UTF-8 bytes: the umlaut gives two of them and the symbol three.
    QTest::newRow("non-ASCII") << QStringLiteral("\u00e4\u263a")
                               << QStringLiteral("%C3%A4%E2%98%BA");
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("a%5Cb");
    // Three dots have no special meaning in a path, unlike one or two, so they remain an ordinary
    // id.
    QTest::newRow("three dots") << QStringLiteral("...") << QStringLiteral("...");
}

void RequestPathTest::encodeSegment()
{
    QFETCH(QString, id);
    QFETCH(QString, segment);
    QCOMPARE(OcsPath::encodeSegment(id), segment);
}

void RequestPathTest::ocsPath_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain ids") << QStringLiteral("12") << QStringLiteral("x")
                               << QStringLiteral("content/12/download/x") << true;
    QTest::newRow("encoded ids") << QStringLiteral("a/b") << QStringLiteral("?")
                                 << QStringLiteral("content/a%2Fb/download/%3F") << true;
    // A segment of one or two dots means "here" or "one level up". Percent-encoding would not
    // help, since URL normalization treats %2E like a dot, so the whole path is refused.
    QTest::newRow("dot") << QStringLiteral(".") << QStringLiteral("x") << QString() << false;
    QTest::newRow("dot-dot") << QStringLiteral("12") << QStringLiteral("..") << QString() << false;
    // Dots matter only when they make up the entire segment.
    QTest::newRow("dots inside") << QStringLiteral("a.b") << QStringLiteral("..x")
                                 << QStringLiteral("content/a.b/download/..x") << true;
    // An empty id would ask for the listing above the record, or post to it.
    QTest::newRow("empty first") << QString() << QStringLiteral("x") << QString() << false;
    QTest::newRow("empty second") << QStringLiteral("12") << QString() << QString() << false;
}

void RequestPathTest::optionalSegment_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");

    QTest::newRow("both") << QStringLiteral("7") << QStringLiteral("u 1")
                          << QStringLiteral("achievements/data/7/u%201") << true;
    // The slash belongs to the optional part and goes with it, which leaves no trailing slash
    // behind.
    QTest::newRow("second empty") << QStringLiteral("7") << QString()
                                  << QStringLiteral("achievements/data/7") << true;
    // Optional means that the id may be empty. One that is present but unusable still makes the
    // path invalid instead of being dropped.
    QTest::newRow("second dot-dot")
        << QStringLiteral("7") << QStringLiteral("..") << QString() << false;
    // Only the second id is optional, so a missing first one cannot be made up for by the second.
    QTest::newRow("first empty") << QString() << QStringLiteral("u") << QString() << false;
    QTest::newRow("both empty") << QString() << QString() << QString() << false;
}

void RequestPathTest::optionalSegment()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, path);
    QFETCH(bool, valid);

    // The part in square brackets is kept only if its id is not empty: "7" and "u 1" give
    // achievements/data/7/u%201, while "7" alone gives achievements/data/7.
    const OcsPath built("achievements/data/%1[/%2]", {first, second});
    QCOMPARE(built.isValid(), valid);
    // The text is compared for valid paths only; the empty path in the other rows is just a
    // filler.
    if (valid) {
        QCOMPARE(built.toString(), path);
    }
}

void RequestPathTest::ocsPath()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, path);
    QFETCH(bool, valid);

    const OcsPath built("content/%1/download/%2", {first, second});
    QCOMPARE(built.isValid(), valid);
    if (valid) {
        QCOMPARE(built.toString(), path);
    }
    // A pattern without placeholders needs no ids and is valid by itself. This does not depend on
    // the row.
    const OcsPath literal("content/categories");
    QVERIFY(literal.isValid());
    QCOMPARE(literal.toString(), QStringLiteral("content/categories"));
}

void RequestPathTest::idsReachTheServer_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("rawPath");

    QTest::newRow("plain") << QStringLiteral("1234") << QByteArray("/ocs/v1/content/data/1234");
    QTest::newRow("slash") << QStringLiteral("a/b") << QByteArray("/ocs/v1/content/data/a%2Fb");
    QTest::newRow("query and fragment")
        << QStringLiteral("x?y#z") << QByteArray("/ocs/v1/content/data/x%3Fy%23z");
    // The id already looks encoded. Its percent sign is encoded once more, to 100%2525, and one
    // decoding on the server restores 100%25.
    QTest::newRow("percent") << QStringLiteral("100%25")
                             << QByteArray("/ocs/v1/content/data/100%2525");
    QTest::newRow("space and plus")
        << QStringLiteral("a b+c") << QByteArray("/ocs/v1/content/data/a%20b%2Bc");
    QTest::newRow("non-ASCII") << QStringLiteral("\u00e4")
                               << QByteArray("/ocs/v1/content/data/%C3%A4");
    // The encoded slash keeps the two dots from forming a segment of their own, so this id is
    // allowed although ".." alone is not.
    QTest::newRow("parent inside")
        << QStringLiteral("../x") << QByteArray("/ocs/v1/content/data/..%2Fx");
}

void RequestPathTest::idsReachTheServer()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, rawPath);

    const OcsPath path("content/data/%1", {id});
    // The same path object goes through GET, POST, PUT and a multipart POST, which all have to
    // build the same URL from it.
    QVERIFY(runJob(d.get<ListJob<Category>>(path)).finishedOnce());
    QVERIFY(
        runJob(d.post<PostJob>(path, {{QStringLiteral("k"), QStringLiteral("v")}})).finishedOnce());
    QVERIFY(runJob(d.put<PutJob>(path)).finishedOnce());
    QVERIFY(
        runJob(d.postMultipart(path, {{QStringLiteral("k"), QStringLiteral("v")}})).finishedOnce());

    const QList<HttpRequest> requests = service.server.requests();
    // One request for each job: a redirect or a repeated attempt would change the number.
    QCOMPARE(requests.size(), 4);
    for (const HttpRequest &request : requests) {
        QCOMPARE(request.path, rawPath);
        // Decoding once has to give the id back exactly. The empty query shows that a question
        // mark inside an id, as in "x?y#z", did not cut the path short.
        QCOMPARE(request.decodedPath(), QStringLiteral("/ocs/v1/content/data/") + id);
        QCOMPARE(request.query, QByteArray());
    }
}

void RequestPathTest::noJobWithoutARequest_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("validBase");
    QTest::addColumn<bool>("secondRevision");
    QTest::addColumn<bool>("getAndPost");
    QTest::addColumn<bool>("putAndDelete");

    QTest::newRow("dot") << QStringLiteral(".") << true << true << false << false;
    QTest::newRow("dot-dot") << QStringLiteral("..") << true << true << false << false;
    QTest::newRow("empty") << QString() << true << true << false << false;
    // A usable id is not enough: without a valid base URL none of the five functions makes a job.
    QTest::newRow("invalid base URL") << QStringLiteral("1") << false << true << false << false;
    // On the first-revision platform, GET and both kinds of POST still give a job, but PUT and
    // DELETE do not.
    QTest::newRow("first revision") << QStringLiteral("1") << true << false << true << false;
    QTest::newRow("all there") << QStringLiteral("1") << true << true << true << true;
}

void RequestPathTest::noJobWithoutARequest()
{
    QFETCH(QString, id);
    QFETCH(bool, validBase);
    QFETCH(bool, secondRevision);
    QFETCH(bool, getAndPost);
    QFETCH(bool, putAndDelete);

    // Declared outside the condition, because d.platform points to it while the jobs are made
    // below.
    FirstRevisionPlatform first;
    if (!secondRevision) {
        d.platform = &first;
    }
    if (!validBase) {
        d.setBaseUrl(QUrl(QStringLiteral("http://exa mple.org/"), QUrl::TolerantMode));
    }
    const OcsPath path("content/data/%1", {id});
    // The jobs are only created, not run. The unique_ptr array deletes those that exist, and a
    // null entry needs no special care.
    const std::unique_ptr<BaseJob> jobs[] = {
        std::unique_ptr<BaseJob>(d.get<ListJob<Category>>(path)),
        std::unique_ptr<BaseJob>(d.post<PostJob>(path)),
        std::unique_ptr<BaseJob>(d.postMultipart(path, {})),
        std::unique_ptr<BaseJob>(d.put<PutJob>(path)),
        std::unique_ptr<BaseJob>(d.deleteResource<ItemDeleteJob<Category>>(path)),
    };
    // The indexes follow the order above: GET, POST and multipart POST share one expectation, PUT
    // and DELETE the other.
    QCOMPARE(bool(jobs[0]), getAndPost);
    QCOMPARE(bool(jobs[1]), getAndPost);
    QCOMPARE(bool(jobs[2]), getAndPost);
    QCOMPARE(bool(jobs[3]), putAndDelete);
    QCOMPARE(bool(jobs[4]), putAndDelete);
}

void RequestPathTest::queryValuesReachTheServer_data()
{
    QTest::addColumn<QString>("value");

    // Sent unencoded, the ampersand would start a new item and a plus sign could be read as a
    // space.
    QTest::newRow("c++ & co=1") << QStringLiteral("c++ & co=1");
    QTest::newRow("100%") << QStringLiteral("100%");
    // Has to arrive as these three characters; a value taken for already encoded text would arrive
    // as "A".
    QTest::newRow("%41") << QStringLiteral("%41");
    QTest::newRow("%2B") << QStringLiteral("%2B");
    QTest::newRow("plus and space") << QStringLiteral(" a+b ");
    QTest::newRow("hash and question mark") << QStringLiteral("#x?y");
    QTest::newRow("non-ASCII") << QStringLiteral("\u00e4\u263a");
    QTest::newRow("semicolon and slash") << QStringLiteral("a;b/c");
    // An item with an empty value is still sent and must arrive as a pair, not disappear.
    QTest::newRow("empty") << QString();
}

void RequestPathTest::queryValuesReachTheServer()
{
    QFETCH(QString, value);

    const QueryItems query{{QStringLiteral("search"), value},
                           {QStringLiteral("page"), QStringLiteral("0")}};
    QVERIFY(runJob(d.get<ListJob<Category>>("content/data", query)).finishedOnce());

    const HttpRequest sent = service.server.lastRequest();
    QCOMPARE(sent.path, QByteArray("/ocs/v1/content/data"));
    // The second item is there to show that no character of the value ended it early or ran into
    // what follows.
    QCOMPARE(sent.queryItems(), (QueryList{{QStringLiteral("search"), value},
                                           {QStringLiteral("page"), QStringLiteral("0")}}));
    // Whatever the value contains, it belongs to the query and must leave the path unchanged, even
    // for "#x?y".
    QCOMPARE(d.url("content/data", query).path(), QStringLiteral("/ocs/v1/content/data"));
}

void RequestPathTest::queryOrder()
{
    // The keys are deliberately unsorted and sortmode appears twice. A container that sorts or
    // merges by key would change the text, while the server has to receive the items in exactly
    // this order.
    const QueryItems query{{QStringLiteral("sortmode"), QStringLiteral("new")},
                           {QStringLiteral("categories"), QStringLiteral("1x2")},
                           {QStringLiteral("page"), QStringLiteral("3")},
                           {QStringLiteral("sortmode"), QStringLiteral("again")}};
    QVERIFY(runJob(d.get<ListJob<Category>>("content/data", query)).finishedOnce());
    QCOMPARE(service.server.lastRequest().query,
             QByteArray("sortmode=new&categories=1x2&page=3&sortmode=again"));
}

QTEST_GUILESS_MAIN(RequestPathTest)
#include "tst_requestpath.moc"
