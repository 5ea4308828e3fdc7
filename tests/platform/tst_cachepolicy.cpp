// The HTTP cache of the built-in platform against the local server: what is kept, what is
// revalidated, and that users do not see each other's answers.

#include "credentialattributes_p.h"
#include "jobfixture.h"
#include "qtplatformdependent_p.h"
#include "strictsuite.h"
#include <Sorvane/cachepolicy.h>
#include <Sorvane/category.h>
#include <Sorvane/listjob.h>
#include <Sorvane/postjob.h>

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

/// Each answer holds one category whose id counts the answers sent: "c1", "c2", ...
/// With `validator` ("ETag" or "Last-Modified") and its value, a request that names that value in
/// If-None-Match or If-Modified-Since gets 304.
LocalOcs::Handler counting(const QByteArray &cacheControl, const QByteArray &etag = {},
                           const QByteArray &validator = "ETag")
{
    // The counter is shared because the handler outlives this function and may be copied; all
    // copies then go on with the same number.
    auto count = std::make_shared<int>(0);
    return [count, cacheControl, etag, validator](const HttpRequest &request) {
        // The validator decides which request header is looked at, so a handler for ETag ignores
        // If-Modified-Since and the other way round.
        const QByteArray condition = validator == "ETag" ? request.header("If-None-Match")
                                                         : request.header("If-Modified-Since");
        // The values are compared as plain bytes, without any date arithmetic. The test for an
        // empty value is needed because a request without the condition header would otherwise
        // match it and get 304.
        if (!etag.isEmpty() && condition == etag) {
            HttpResponse notModified;
            notModified.status = 304;
            notModified.header(validator, etag);
            return notModified;
        }
        // The count rises only for a full answer, not for a 304, so an id of "c2" proves that the
        // server sent a second body.
        HttpResponse response = HttpResponse::ocs("<category><id>c" + QByteArray::number(++*count) +
                                                  "</id></category>");
        if (!cacheControl.isEmpty()) {
            response.header("Cache-Control", cacheControl);
        }
        if (!etag.isEmpty()) {
            response.header(validator, etag);
        }
        return response;
    };
}

struct Fetched
{
    QStringList ids;
    bool fromCache = false;
    // True only if the job finished exactly once and without an error.
    bool finished = false;
};

} // namespace

// The server lives for the whole suite, while each test gets its own cache folder and platform, so
// no test can find answers that another one stored.
class CachePolicyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(server.listen()); }
    void init()
    {
        Sorvane::Test::failOnUnexpectedWarnings();
        server.clearRoutes();
        server.clearRequests();
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        CachePolicy policy = CachePolicy::standard();
        policy.setDirectory(folder->path());
        // The policy is static and thus shared by the whole process, which is why cleanup() has to
        // put back a default-constructed one.
        CachePolicy::setDefaultPlatformPolicy(policy);
        platform = std::make_unique<QtPlatformDependent>();
    }
    void cleanup()
    {
        CachePolicy::setDefaultPlatformPolicy(CachePolicy());
        // The platform goes before the folder, so that nothing still uses the cache when its
        // directory is removed.
        platform.reset();
        folder.reset();
    }

    void offUnlessSet();
    void freshAnswerComesFromTheCache();
    void cacheTurnedOffIsLeftAlone();
    void staleAnswerIsRevalidated_data();
    void staleAnswerIsRevalidated();
    void noStoreIsNotStored();
    void usersAreKeptApart();
    void writesAreNotCached();
    void aWriteDropsTheCachedAnswers();
    void sizeIsBounded();

private:
    // Runs one list job to its end and reports what it delivered. Without a user the request
    // carries no login and counts as anonymous.
    Fetched fetch(const QByteArray &path = "/ocs/v1/list", const QString &user = QString())
    {
        // server.url() is given the path without its leading slash: "/ocs/v1/list" becomes
        // "ocs/v1/list".
        QNetworkRequest request(server.url(QString::fromLatin1(path.mid(1))));
        if (!user.isEmpty()) {
            request.setAttribute(Internal::UserAttribute, user);
            // All users have the same password, so only the name can keep their answers apart.
            request.setAttribute(Internal::PasswordAttribute, QStringLiteral("secret"));
        }
        Fetched fetched;
        QList<Category> items;
        const JobOutcome outcome = runList(new ListJob<Category>(platform.get(), request), items);
        fetched.finished = outcome.finishedOnce() && outcome.metadata.error() == Metadata::Success;
        fetched.ids = idsOf(items);
        fetched.fromCache = outcome.metadata.isFromCache();
        return fetched;
    }

    OcsServer server;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QtPlatformDependent> platform;
};

void CachePolicyTest::offUnlessSet()
{
    // init() has turned the cache on, so it is turned off again here.
    CachePolicy::setDefaultPlatformPolicy(CachePolicy());
    QVERIFY(!CachePolicy::defaultPlatformPolicy().isEnabled());
    server.route("GET", "/ocs/v1/list", counting("max-age=600"));
    QCOMPARE(fetch().ids, QStringList{QStringLiteral("c1")});
    const Fetched again = fetch();
    QCOMPARE(again.ids, QStringList{QStringLiteral("c2")});
    QVERIFY(!again.fromCache);
    // The answer may be kept for 600 seconds, so the second request can only come from the cache
    // being off.
    QCOMPARE(server.requestCount(), 2);
}

void CachePolicyTest::freshAnswerComesFromTheCache()
{
    server.route("GET", "/ocs/v1/list", counting("max-age=600"));
    const Fetched first = fetch();
    QVERIFY(first.finished);
    QVERIFY(!first.fromCache);
    const Fetched second = fetch();
    QVERIFY(second.finished);
    QVERIFY(second.fromCache);
    QCOMPARE(second.ids, first.ids);
    // The second job finished with the same records without reaching the server.
    QCOMPARE(server.requestCount(), 1);
}

// A cache set up while the policy was on stays with the manager when it is turned off, and is
// neither read nor written until it is turned on again.
void CachePolicyTest::cacheTurnedOffIsLeftAlone()
{
    server.route("GET", "/ocs/v1/list", counting("max-age=600"));
    // Kept because it names this test's folder; setting it again must lead back to the same cache.
    const CachePolicy on = CachePolicy::defaultPlatformPolicy();
    QCOMPARE(fetch().ids, QStringList{QStringLiteral("c1")});

    CachePolicy::setDefaultPlatformPolicy(CachePolicy());
    const Fetched off = fetch();
    QCOMPARE(off.ids, QStringList{QStringLiteral("c2")});
    QVERIFY(!off.fromCache);

    CachePolicy::setDefaultPlatformPolicy(on);
    const Fetched onAgain = fetch();
    QVERIFY(onAgain.fromCache);
    // Had the answer "c2" been written while the cache was off, it would appear here instead of
    // "c1".
    QCOMPARE(onAgain.ids, QStringList{QStringLiteral("c1")});
    QCOMPARE(server.requestCount(), 2);
}

void CachePolicyTest::staleAnswerIsRevalidated_data()
{
    QTest::addColumn<QByteArray>("validator");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("condition");
    // The quotation marks are part of an ETag's value and have to come back in If-None-Match.
    QTest::newRow("ETag") << QByteArray("ETag") << QByteArray("\"v1\"")
                          << QByteArray("If-None-Match");
    QTest::newRow("Last-Modified")
        << QByteArray("Last-Modified") << QByteArray("Tue, 01 Dec 2026 10:00:00 GMT")
        << QByteArray("If-Modified-Since");
}

void CachePolicyTest::staleAnswerIsRevalidated()
{
    QFETCH(QByteArray, validator);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, condition);
    // Despite its name, no-cache allows storing but asks for a check with the server before each
    // reuse, so the second fetch sends a conditional request.
    server.route("GET", "/ocs/v1/list", counting("no-cache", value, validator));
    const Fetched first = fetch();
    QCOMPARE(first.ids, QStringList{QStringLiteral("c1")});
    const Fetched second = fetch();
    QCOMPARE(server.requestCount(), 2);
    QCOMPARE(server.lastRequest().header(condition), value);
    // The 304 gives the cached records.
    QVERIFY(second.finished);
    QCOMPARE(second.ids, first.ids);
    QVERIFY(second.fromCache);
}

void CachePolicyTest::noStoreIsNotStored()
{
    // no-store has to win over the max-age beside it, which alone would allow keeping the answer.
    server.route("GET", "/ocs/v1/list", counting("no-store, max-age=600"));
    QCOMPARE(fetch().ids, QStringList{QStringLiteral("c1")});
    const Fetched second = fetch();
    QCOMPARE(second.ids, QStringList{QStringLiteral("c2")});
    QVERIFY(!second.fromCache);
    QCOMPARE(server.requestCount(), 2);
}

void CachePolicyTest::usersAreKeptApart()
{
    // All three callers ask for the same URL, so a cache that looked only at the URL would hand
    // "c1" to everyone.
    server.route("GET", "/ocs/v1/list", counting("private, max-age=600"));
    const QString mara = QStringLiteral("mara.quill");
    const QString ilse = QStringLiteral("ilse.varn");
    QCOMPARE(fetch("/ocs/v1/list", mara).ids, QStringList{QStringLiteral("c1")});
    const Fetched other = fetch("/ocs/v1/list", ilse);
    QCOMPARE(other.ids, QStringList{QStringLiteral("c2")});
    QVERIFY(!other.fromCache);
    const Fetched anonymous = fetch("/ocs/v1/list");
    QCOMPARE(anonymous.ids, QStringList{QStringLiteral("c3")});
    QCOMPARE(server.requestCount(), 3);
    // Each one's own answer comes back from the cache.
    const Fetched maraAgain = fetch("/ocs/v1/list", mara);
    QVERIFY(maraAgain.fromCache);
    QCOMPARE(maraAgain.ids, QStringList{QStringLiteral("c1")});
    QCOMPARE(fetch("/ocs/v1/list", ilse).ids, QStringList{QStringLiteral("c2")});
    QCOMPARE(fetch("/ocs/v1/list").ids, QStringList{QStringLiteral("c3")});
    // Six fetches but three requests: the second round was served entirely from the cache.
    QCOMPARE(server.requestCount(), 3);
}

void CachePolicyTest::writesAreNotCached()
{
    // The answer to the POST carries a max-age as well, so it is the method that must keep it out
    // of the cache.
    server.route("/ocs/v1/list", HttpResponse::ocs({}).header("Cache-Control", "max-age=600"));
    QNetworkRequest request(server.url(QStringLiteral("ocs/v1/list")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("application/x-www-form-urlencoded"));
    for (int i = 0; i < 2; ++i) {
        const JobOutcome outcome =
            runJob(new PostJob(platform.get(), request, QByteArray("name=lantern")));
        QVERIFY(outcome.finishedOnce());
        QVERIFY(!outcome.metadata.isFromCache());
    }
    QCOMPARE(server.requestCount(), 2);
    // Nor does a GET of the same URL get a written answer.
    server.route("GET", "/ocs/v1/list", counting("max-age=600"));
    // The answers to the POST hold no category, so a stored one would give an empty list. The new
    // handler starts its own count at "c1".
    QCOMPARE(fetch().ids, QStringList{QStringLiteral("c1")});
    QCOMPARE(server.requestCount(), 3);
}

void CachePolicyTest::aWriteDropsTheCachedAnswers()
{
    server.route("GET", "/ocs/v1/list", counting("private, max-age=600"));
    server.route("POST", "/ocs/v1/list", [](const HttpRequest &) { return HttpResponse::ocs({}); });
    const QString mara = QStringLiteral("mara.quill");
    QCOMPARE(fetch().ids, QStringList{QStringLiteral("c1")});
    // Two answers for one URL are now in the cache, the anonymous "c1" and the user's "c2".
    QCOMPARE(fetch("/ocs/v1/list", mara).ids, QStringList{QStringLiteral("c2")});
    QNetworkRequest request(server.url(QStringLiteral("ocs/v1/list")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("application/x-www-form-urlencoded"));
    // The write itself is anonymous, yet it has to drop the answers kept for other users too.
    QVERIFY(runJob(new PostJob(platform.get(), request, QByteArray("name=lantern"))));
    QCOMPARE(fetch().ids, QStringList{QStringLiteral("c3")});
    // Had the write spared the user's entry, this would still be "c2"; the new ids "c3" and "c4"
    // show that both were fetched again.
    QCOMPARE(fetch("/ocs/v1/list", mara).ids, QStringList{QStringLiteral("c4")});
}

void CachePolicyTest::sizeIsBounded()
{
    const qint64 bound = 64 * 1024;
    CachePolicy policy = CachePolicy::defaultPlatformPolicy();
    policy.setMaximumSize(bound);
    CachePolicy::setDefaultPlatformPolicy(policy);
    // Twelve names of 16 KiB come to 192 KiB, three times the bound, so the cache has to drop
    // entries on the way.
    const QByteArray filler(16 * 1024, 'x');
    server.routePrefix("/ocs/v1/big/", [&filler](const HttpRequest &) {
        return HttpResponse::ocs("<category><id>big</id><name>" + filler + "</name></category>")
            .header("Cache-Control", "max-age=600");
    });
    for (int i = 0; i < 12; ++i) {
        // Each number makes a different URL and so an entry of its own.
        QVERIFY(fetch("/ocs/v1/big/" + QByteArray::number(i)).finished);
    }
    // Adds up the files at every depth, since a cache may spread them over subdirectories.
    qint64 size = 0;
    for (QDirIterator it(folder->path(), QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        it.next();
        size += it.fileInfo().size();
    }
    QVERIFY(size > 0);
    // The bound may be passed by about one more answer: 65536 + 20480 gives a limit of 86016
    // bytes. The check above makes sure that something was stored at all, as an empty folder would
    // pass here.
    QVERIFY2(size <= bound + 20 * 1024, qPrintable(QString::number(size)));
}

QTEST_GUILESS_MAIN(CachePolicyTest)
#include "tst_cachepolicy.moc"
