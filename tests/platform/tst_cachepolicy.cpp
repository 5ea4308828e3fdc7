// The HTTP cache of the built-in platform against the local server: what is kept, what is
// revalidated, and that users do not see each other's answers.

#include "cachepolicy_p.h"
#include "credentialattributes_p.h"
#include "jobfixture.h"
#include "qtplatformdependent_p.h"
#include "strictsuite.h"
#include <Sorvane/cachepolicy.h>
#include <Sorvane/category.h>
#include <Sorvane/listjob.h>
#include <Sorvane/postjob.h>

#include <atomic>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

/// Each answer holds one category whose id counts the answers sent: "c1", "c2", ...
/// With `validator` ("ETag" or "Last-Modified") and its value, a request that names that value in
/// If-None-Match or If-Modified-Since gets 304.
LocalOcs::Handler counting(const QByteArray &cacheControl, const QByteArray &etag = {},
                           const QByteArray &validator = "ETag")
{
    // The handler lambda is const and may be copied, so the count sits behind a shared pointer:
    // copies go on with one sequence instead of each starting at c1 again.
    auto count = std::make_shared<int>(0);
    return [count, cacheControl, etag, validator](const HttpRequest &request) {
        // The validator name picks which request header is compared; anything other than "ETag" is
        // treated as a date validator.
        const QByteArray condition = validator == "ETag" ? request.header("If-None-Match")
                                                         : request.header("If-Modified-Since");
        // The comparison is byte for byte. Without the emptiness test, a handler set up with no
        // validator would answer 304 to a request whose condition is empty as well.
        if (!etag.isEmpty() && condition == etag) {
            HttpResponse notModified;
            // A 304 leaves the count alone, so after c1 and any number of revalidations the next
            // full answer is c2. The tests can therefore tell from the id alone whether a new body
            // was sent.
            notModified.status = 304;
            notModified.header(validator, etag);
            return notModified;
        }
        // The increment comes before the value is used, so the first full answer is c1.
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

// What one fetch gave, copied out so that it can be compared after the job is done. The flags
// start as false, so a default value never passes for a success or a cache hit.
struct Fetched
{
    QStringList ids;
    bool fromCache = false;
    bool finished = false;
};

} // namespace

class CachePolicyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(server.listen()); }
    // Qt Test calls this before each test function and, for data-driven ones, before each row.
    // Request counts and ids in the tests rely on starting from zero and from an empty folder.
    void init()
    {
        Sorvane::Test::failOnUnexpectedWarnings();
        server.clearRoutes();
        server.clearRequests();
        // A new folder per test keeps entries of an earlier test from answering the same URL,
        // since the tests mostly share one path.
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        // The policy is in place before the platform is made. Some tests replace it later with the
        // same platform and expect the next fetch to follow the new one.
        CachePolicy policy = CachePolicy::standard();
        policy.setDirectory(folder->path());
        CachePolicy::setDefaultPlatformPolicy(policy);
        platform = std::make_unique<QtPlatformDependent>();
    }
    void cleanup()
    {
        // The policy is process-wide, so it is put back to a default-constructed one. The platform
        // then goes before the folder, so that nothing still works on files in a directory that is
        // being removed.
        CachePolicy::setDefaultPlatformPolicy(CachePolicy());
        platform.reset();
        folder.reset();
    }

    void offUnlessSet();
    void freshAnswerComesFromTheCache();
    void cacheTurnedOffIsLeftAlone();
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row;
    // the _data slots are not tests of their own.
    void staleAnswerIsRevalidated_data();
    void staleAnswerIsRevalidated();
    void noStoreIsNotStored();
    void usersAreKeptApart();
    void writesAreNotCached();
    void aWriteDropsTheCachedAnswers();
    void sizeIsBounded();
    void wrongPasswordIsAnotherIdentity();
    void twoUsersInFlightAtOnce();
    void cutFreshEntryIsFetchedAgain();
    void writeDropsItsProvidersReadsForItsIdentity();
    void threadsShareAFolder();
    void storedLengthDecidesWhatIsServed_data();
    void storedLengthDecidesWhatIsServed();
    void keysKeepIdentitiesApart();

private:
    QNetworkRequest requestFor(const QByteArray &path, const QString &user,
                               const QString &password = QStringLiteral("secret"))
    {
        // The leading slash is dropped because server.url() is given relative paths here:
        // "/ocs/v1/list" becomes "ocs/v1/list". Routes, in contrast, are registered with the
        // slash.
        QNetworkRequest request(server.url(QString::fromLatin1(path.mid(1))));
        // Requests built here all name the same provider base, whatever their path. The test of
        // writes through a provider depends on this, as its read and its write go to different
        // URLs.
        request.setAttribute(Internal::BaseUrlAttribute, server.url(QStringLiteral("ocs/v1/")));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
        // An empty user means an anonymous request: neither attribute is set and the password
        // argument, default included, is ignored.
        if (!user.isEmpty()) {
            request.setAttribute(Internal::UserAttribute, user);
            request.setAttribute(Internal::PasswordAttribute, password);
        }
        return request;
    }
    // Runs one list job to its end and returns a summary. Anonymous by default, so a test that
    // needs an identity must name the user.
    Fetched fetch(const QByteArray &path = "/ocs/v1/list", const QString &user = QString(),
                  const QString &password = QStringLiteral("secret"))
    {
        const QNetworkRequest request = requestFor(path, user, password);
        Fetched fetched;
        QList<Category> items;
        const JobOutcome outcome = runList(new ListJob<Category>(platform.get(), request), items);
        // Both parts are needed: the job must have finished exactly once, and its metadata must
        // report success. A job that ends with an error leaves this false.
        fetched.finished = outcome.finishedOnce() && outcome.metadata.error() == Metadata::Success;
        fetched.ids = idsOf(items);
        fetched.fromCache = outcome.metadata.isFromCache();
        return fetched;
    }

    // One server serves the whole run, which is why init() clears its routes and its recorded
    // requests.
    OcsServer server;
    std::unique_ptr<QTemporaryDir> folder;
    // Declared after the folder, so it is also destroyed first if cleanup() has not reset the two.
    std::unique_ptr<QtPlatformDependent> platform;
};

// The answer would be fresh for 600 seconds, so a cache in use would repeat c1. Getting c2 and a
// second request shows that a default-constructed policy stores nothing that is served.
void CachePolicyTest::offUnlessSet()
{
    CachePolicy::setDefaultPlatformPolicy(CachePolicy());
    QVERIFY(!CachePolicy::defaultPlatformPolicy().isEnabled());
    server.route("GET", "/ocs/v1/list", counting("max-age=600"));
    QCOMPARE(fetch().ids, QStringList{QStringLiteral("c1")});
    const Fetched again = fetch();
    QCOMPARE(again.ids, QStringList{QStringLiteral("c2")});
    QVERIFY(!again.fromCache);
    QCOMPARE(server.requestCount(), 2);
}

// The second fetch falls within the 600 seconds of the first, so it must be answered without any
// request: the server still counts one, and the id is the same.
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
    QCOMPARE(server.requestCount(), 1);
}

// A cache set up while the policy was on stays with the manager when it is turned off, and is
// neither read nor written until it is turned on again.
void CachePolicyTest::cacheTurnedOffIsLeftAlone()
{
    server.route("GET", "/ocs/v1/list", counting("max-age=600"));
    // Keeps the whole policy, directory included, so that turning it on again leads back to the
    // same folder.
    const CachePolicy on = CachePolicy::defaultPlatformPolicy();
    QCOMPARE(fetch().ids, QStringList{QStringLiteral("c1")});

    CachePolicy::setDefaultPlatformPolicy(CachePolicy());
    const Fetched off = fetch();
    // With the cache ignored the server is asked again and sends c2.
    QCOMPARE(off.ids, QStringList{QStringLiteral("c2")});
    QVERIFY(!off.fromCache);

    CachePolicy::setDefaultPlatformPolicy(on);
    const Fetched onAgain = fetch();
    QVERIFY(onAgain.fromCache);
    // The id separates the possible outcomes. c1 means the old entry survived untouched; c2 would
    // mean the fetch made while off was written, and c3 that the entry had been dropped and the
    // server asked again.
    QCOMPARE(onAgain.ids, QStringList{QStringLiteral("c1")});
    QCOMPARE(server.requestCount(), 2);
}

void CachePolicyTest::staleAnswerIsRevalidated_data()
{
    // The validator and its value are what the server sends with the answer; the condition is the
    // request header in which the value has to come back.
    QTest::addColumn<QByteArray>("validator");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("condition");
    // The inner quotes belong to the entity tag itself and must be returned with it, as the
    // handler compares the full value.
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
    // In HTTP, no-cache allows storing but requires asking the server before each reuse. The entry
    // is thus stale at once and the test needs no waiting.
    server.route("GET", "/ocs/v1/list", counting("no-cache", value, validator));
    const Fetched first = fetch();
    QCOMPARE(first.ids, QStringList{QStringLiteral("c1")});
    const Fetched second = fetch();
    // Two requests prove that the server was asked, and the header proves that it was asked
    // conditionally. Without the condition the handler would have sent c2.
    QCOMPARE(server.requestCount(), 2);
    QCOMPARE(server.lastRequest().header(condition), value);
    // The 304 gives the cached records.
    QVERIFY(second.finished);
    // The 304 carries no records, so c1 can only come from the stored body. Such an answer still
    // counts as coming from the cache.
    QCOMPARE(second.ids, first.ids);
    QVERIFY(second.fromCache);
}

void CachePolicyTest::noStoreIsNotStored()
{
    // The max-age alone would make the answer cacheable, as in the fresh-answer test; no-store has
    // to win over it.
    server.route("GET", "/ocs/v1/list", counting("no-store, max-age=600"));
    QCOMPARE(fetch().ids, QStringList{QStringLiteral("c1")});
    const Fetched second = fetch();
    QCOMPARE(second.ids, QStringList{QStringLiteral("c2")});
    QVERIFY(!second.fromCache);
    QCOMPARE(server.requestCount(), 2);
}

void CachePolicyTest::usersAreKeptApart()
{
    // With private answers the order of first fetches fixes the ids: c1 for the first user, c2 for
    // the second, c3 for the anonymous request. A shared entry would show up as a repeated id and
    // a lower request count.
    server.route("GET", "/ocs/v1/list", counting("private, max-age=600"));
    const QString mara = QStringLiteral("mara.quill");
    const QString ilse = QStringLiteral("ilse.varn");
    QCOMPARE(fetch("/ocs/v1/list", mara).ids, QStringList{QStringLiteral("c1")});
    const Fetched other = fetch("/ocs/v1/list", ilse);
    QCOMPARE(other.ids, QStringList{QStringLiteral("c2")});
    QVERIFY(!other.fromCache);
    // Having no user is an identity of its own: it must not receive what was stored for either
    // named user.
    const Fetched anonymous = fetch("/ocs/v1/list");
    QCOMPARE(anonymous.ids, QStringList{QStringLiteral("c3")});
    QCOMPARE(server.requestCount(), 3);
    // Each one's own answer comes back from the cache.
    const Fetched maraAgain = fetch("/ocs/v1/list", mara);
    QVERIFY(maraAgain.fromCache);
    QCOMPARE(maraAgain.ids, QStringList{QStringLiteral("c1")});
    // These repeats must not reach the server; the next id would be c4 and the count would rise
    // above 3.
    QCOMPARE(fetch("/ocs/v1/list", ilse).ids, QStringList{QStringLiteral("c2")});
    QCOMPARE(fetch("/ocs/v1/list").ids, QStringList{QStringLiteral("c3")});
    QCOMPARE(server.requestCount(), 3);
}

void CachePolicyTest::writesAreNotCached()
{
    // The answer to the write is marked as fresh for 600 seconds on purpose, so that only the
    // method of the request can keep it out of the cache.
    server.route("/ocs/v1/list", HttpResponse::ocs({}).header("Cache-Control", "max-age=600"));
    QNetworkRequest request(server.url(QStringLiteral("ocs/v1/list")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("application/x-www-form-urlencoded"));
    // Two identical writes: if the first answer were reused, the second would never reach the
    // server and the count would stay at 1.
    for (int i = 0; i < 2; ++i) {
        const JobOutcome outcome =
            runJob(new PostJob(platform.get(), request, QByteArray("name=lantern")));
        QVERIFY(outcome.finishedOnce());
        QVERIFY(!outcome.metadata.isFromCache());
    }
    QCOMPARE(server.requestCount(), 2);
    // Nor does a GET of the same URL get a written answer.
    server.route("GET", "/ocs/v1/list", counting("max-age=600"));
    // The written answer holds no category, so had it been served here the list would be empty
    // instead of c1.
    QCOMPARE(fetch().ids, QStringList{QStringLiteral("c1")});
    QCOMPARE(server.requestCount(), 3);
}

void CachePolicyTest::aWriteDropsTheCachedAnswers()
{
    // Trace of the ids: anonymous reads c1 and the user reads c2, then the write happens, then the
    // same two fetches must give c3 and c4. Kept entries would repeat c1 and c2.
    server.route("GET", "/ocs/v1/list", counting("private, max-age=600"));
    server.route("POST", "/ocs/v1/list", [](const HttpRequest &) { return HttpResponse::ocs({}); });
    const QString mara = QStringLiteral("mara.quill");
    QCOMPARE(fetch().ids, QStringList{QStringLiteral("c1")});
    QCOMPARE(fetch("/ocs/v1/list", mara).ids, QStringList{QStringLiteral("c2")});
    // Built by hand, without requestFor(), so it carries neither a base URL nor credentials. A
    // write like this is expected to drop the reads of other identities too, unlike one made
    // through a named provider.
    QNetworkRequest request(server.url(QStringLiteral("ocs/v1/list")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("application/x-www-form-urlencoded"));
    QVERIFY(runJob(new PostJob(platform.get(), request, QByteArray("name=lantern"))));
    QCOMPARE(fetch().ids, QStringList{QStringLiteral("c3")});
    QCOMPARE(fetch("/ocs/v1/list", mara).ids, QStringList{QStringLiteral("c4")});
}

void CachePolicyTest::sizeIsBounded()
{
    // Twelve answers of a little over 16 KiB come to more than 192 KiB, three times the bound, so
    // entries have to be removed along the way.
    const qint64 bound = 64 * 1024;
    CachePolicy policy = CachePolicy::defaultPlatformPolicy();
    policy.setMaximumSize(bound);
    CachePolicy::setDefaultPlatformPolicy(policy);
    const QByteArray filler(16 * 1024, 'x');
    // The filler is captured by reference, so this route is good only while the function runs; the
    // next init() clears it.
    server.routePrefix("/ocs/v1/big/", [&filler](const HttpRequest &) {
        return HttpResponse::ocs("<category><id>big</id><name>" + filler + "</name></category>")
            .header("Cache-Control", "max-age=600");
    });
    for (int i = 0; i < 12; ++i) {
        // Each number is a URL of its own and so an entry of its own; a repeated path would be
        // served from the cache and add nothing.
        QVERIFY(fetch("/ocs/v1/big/" + QByteArray::number(i)).finished);
    }
    qint64 size = 0;
    for (QDirIterator it(folder->path(), QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        it.next();
        size += it.fileInfo().size();
    }
    // Guards against passing for the wrong reason: an empty folder would also be within the bound.
    QVERIFY(size > 0);
    // The bound may be passed by roughly one entry. The 20 KiB cover one 16 KiB body with its
    // headers, so the limit here is 84 KiB, or 86016 bytes.
    QVERIFY2(size <= bound + 20 * 1024, qPrintable(QString::number(size)));
}

// Defines main() with a QCoreApplication, which gives the jobs an event loop without a display.
// Tests are found through the meta-object, so functions defined below this line run as well.
QTEST_GUILESS_MAIN(CachePolicyTest)
// The same user name with another password is another identity: a wrong password is never
// served the right one's answer.
void CachePolicyTest::wrongPasswordIsAnotherIdentity()
{
    server.route("GET", "/ocs/v1/list", counting("private, max-age=600"));
    const QString mara = QStringLiteral("mara.quill");
    QCOMPARE(fetch("/ocs/v1/list", mara).ids, QStringList{QStringLiteral("c1")});
    // Same user and URL as before, only the password differs. c2 shows that the server was asked
    // and could judge the password itself.
    const Fetched wrong = fetch("/ocs/v1/list", mara, QStringLiteral("guess"));
    QVERIFY(!wrong.fromCache);
    QCOMPARE(wrong.ids, QStringList{QStringLiteral("c2")});
    QCOMPARE(server.requestCount(), 2);
    // Confirms that the new password was really sent, not the one remembered from the first fetch.
    QCOMPARE(server.requests().constLast().header("Authorization"),
             "Basic " + QByteArray("mara.quill:guess").toBase64());
    // No file name or content of the folder holds the password.
    QDirIterator files(folder->path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.contains("secret") && !bytes.contains("guess"));
        // The iterator gives the path along with the name, so directory names are covered too.
        QVERIFY(!file.fileName().contains(QStringLiteral("secret")));
    }
}

// Two users wait for one URL at once: each gets their own answer, and neither answer is stored
// under the other.
void CachePolicyTest::twoUsersInFlightAtOnce()
{
    server.route("GET", "/ocs/v1/list", [](const HttpRequest &request) {
        // Skips the six characters of "Basic " and decodes the rest to "user:password"; the part
        // before the colon becomes the id. Naming the user, not counting, makes the check
        // independent of which request arrives first.
        const QByteArray pair = QByteArray::fromBase64(request.header("Authorization").mid(6));
        HttpResponse response =
            HttpResponse::ocs("<category><id>" + pair.left(pair.indexOf(':')) + "</id></category>");
        response.header("Cache-Control", "private, max-age=600");
        // The delay holds the first answer back long enough for the second request to be sent, so
        // that both are open at the same time.
        response.delayMs = 50;
        return response;
    });
    // The jobs are made and started by hand because fetch() waits for its job to end and could not
    // overlap two.
    auto *first =
        new ListJob<Category>(platform.get(), requestFor("/ocs/v1/list", QStringLiteral("mara")));
    auto *second =
        new ListJob<Category>(platform.get(), requestFor("/ocs/v1/list", QStringLiteral("ilse")));
    QStringList firstIds;
    QStringList secondIds;
    // The ids are copied inside the signal handler, as the jobs are gone by the time the checks
    // below run.
    connect(first, &BaseJob::finished, this, [&] { firstIds = idsOf(first->itemList()); });
    connect(second, &BaseJob::finished, this, [&] { secondIds = idsOf(second->itemList()); });
    // A QPointer turns null when its object is deleted. Waiting for both therefore waits until the
    // jobs have finished and been deleted, with the event loop running meanwhile.
    const QPointer<BaseJob> firstAlive(first);
    const QPointer<BaseJob> secondAlive(second);
    first->start();
    second->start();
    QTRY_VERIFY(firstAlive.isNull() && secondAlive.isNull());
    QCOMPARE(firstIds, QStringList{QStringLiteral("mara")});
    QCOMPARE(secondIds, QStringList{QStringLiteral("ilse")});
    // Two requests for one URL: the second user was not attached to the answer of the first.
    QCOMPARE(server.requestCount(), 2);
    // Later, one at a time, each gets their own answer again.
    QCOMPARE(fetch("/ocs/v1/list", QStringLiteral("mara")).ids,
             QStringList{QStringLiteral("mara")});
    QCOMPARE(fetch("/ocs/v1/list", QStringLiteral("ilse")).ids,
             QStringList{QStringLiteral("ilse")});
}

// A fresh entry cut short on disk is a miss: removed and fetched anew, with no stall.
void CachePolicyTest::cutFreshEntryIsFetchedAgain()
{
    server.route("GET", "/ocs/v1/list", counting("max-age=600"));
    QCOMPARE(fetch().ids, QStringList{QStringLiteral("c1")});
    // Only one answer has been stored in this new folder, so the first match is its entry.
    QDirIterator files(folder->path(), {QStringLiteral("*.d")}, QDir::Files,
                       QDirIterator::Subdirectories);
    QVERIFY(files.hasNext());
    QFile entry(files.next());
    QVERIFY(entry.open(QIODevice::ReadWrite));
    // Takes 20 bytes off the end and leaves the beginning as it was. The 600 seconds still run, so
    // freshness alone would allow serving the entry; its length has to give it away.
    QVERIFY(entry.resize(entry.size() - 20));
    entry.close();

    const Fetched again = fetch();
    QVERIFY(again.finished);
    QVERIFY(!again.fromCache);
    // c2 and a second request show a full fetch in place of a shortened or failed answer.
    QCOMPARE(again.ids, QStringList{QStringLiteral("c2")});
    QCOMPARE(server.requestCount(), 2);
    // The new answer took the cut one's place.
    QVERIFY(fetch().fromCache);
}

// A successful write through a provider drops what its identity read from that provider; the
// reads of other identities stay.
void CachePolicyTest::writeDropsItsProvidersReadsForItsIdentity()
{
    // The read and the write use different paths below the same base, so dropping only the written
    // URL would not be enough. The ids run c1 for the writer, c2 for the other user, then c3 for
    // the writer after the write.
    server.route("GET", "/ocs/v1/privatedata/getattribute", counting("private, max-age=600"));
    server.route("POST", "/ocs/v1/privatedata/setattribute/app/key",
                 [](const HttpRequest &) { return HttpResponse::ocs({}); });
    const QString mara = QStringLiteral("mara");
    const QString ilse = QStringLiteral("ilse");
    QCOMPARE(fetch("/ocs/v1/privatedata/getattribute", mara).ids,
             QStringList{QStringLiteral("c1")});
    QCOMPARE(fetch("/ocs/v1/privatedata/getattribute", ilse).ids,
             QStringList{QStringLiteral("c2")});
    // Sent with the first user's credentials; that identity decides which stored reads go.
    QVERIFY(runJob(new PostJob(platform.get(),
                               requestFor("/ocs/v1/privatedata/setattribute/app/key", mara),
                               QByteArray("value=blue"))));
    const Fetched read = fetch("/ocs/v1/privatedata/getattribute", mara);
    QVERIFY(!read.fromCache);
    QCOMPARE(read.ids, QStringList{QStringLiteral("c3")});
    QVERIFY(fetch("/ocs/v1/privatedata/getattribute", ilse).fromCache);
    // Two first reads, one write and one repeated read make four. The other user's last fetch adds
    // none.
    QCOMPARE(server.requestCount(), 4);
}

// Eight threads fetch into one folder and trim it, each through a cache of its own.
void CachePolicyTest::threadsShareAFolder()
{
    CachePolicy policy = CachePolicy::defaultPlatformPolicy();
    // The 96 answers of a little over 8 KiB come to more than 768 KiB against a bound of 48 KiB,
    // so threads trim the folder while others read and write in it.
    policy.setMaximumSize(48 * 1024);
    CachePolicy::setDefaultPlatformPolicy(policy);
    const QByteArray filler(8 * 1024, 'x');
    // Answers while this thread waits for the others.
    OcsServer threaded;
    QVERIFY(threaded.listenInThread());
    // Here the filler is captured by value, since the handler runs while another thread than this
    // one serves the requests.
    threaded.routePrefix("/ocs/v1/big/", [filler](const HttpRequest &) {
        return HttpResponse::ocs("<category><id>big</id><name>" + filler + "</name></category>")
            .header("Cache-Control", "max-age=600");
    });
    // Eight threads increment this. They only count, and the checks are made by the main thread
    // once they have ended.
    std::atomic<int> succeeded{0};
    QList<QThread *> threads;
    for (int t = 0; t < 8; ++t) {
        threads << QThread::create([this, t, &threaded, &succeeded] {
            for (int i = 0; i < 12; ++i) {
                // Thread and index both go into the path, for example "3-7", so no URL is asked
                // for twice and no fetch can be a cache hit.
                QNetworkRequest request(
                    threaded.url(QStringLiteral("ocs/v1/big/%1-%2").arg(t).arg(i)));
                QList<Category> items;
                // The order matters: runList() fills the items, and the && makes sure that the
                // size is read only afterwards.
                if (runList(new ListJob<Category>(platform.get(), request), items).finishedOnce() &&
                    items.size() == 1) {
                    ++succeeded;
                }
            }
        });
    }
    for (QThread *thread : threads) {
        thread->start();
    }
    for (QThread *thread : threads) {
        // Blocks this thread for up to a minute per worker, without running its event loop. That
        // is why the server had to listen in a thread of its own.
        QVERIFY(thread->wait(60000));
        delete thread;
    }
    QCOMPARE(succeeded.load(), 8 * 12);
    // Exactly 96 requests: each fetch reached the server once, with no repeats caused by entries
    // vanishing under a running job.
    QCOMPARE(threaded.requestCount(), 8 * 12);
}

void CachePolicyTest::storedLengthDecidesWhatIsServed_data()
{
    // Each row gives the Content-Length header as text, the size of the body found on disk, and
    // whether the two together may be served.
    QTest::addColumn<QByteArray>("contentLength");
    QTest::addColumn<qint64>("storedSize");
    QTest::addColumn<bool>("served");
    // Only an exact match is served: 120 recorded needs 120 stored, and both 100 and 121 are
    // misses.
    QTest::newRow("whole") << QByteArray("120") << qint64(120) << true;
    QTest::newRow("cut") << QByteArray("120") << qint64(100) << false;
    QTest::newRow("grown") << QByteArray("120") << qint64(121) << false;
    // Zero is a valid length, so an empty body is whole and must not be confused with an unknown
    // length.
    QTest::newRow("empty answer") << QByteArray("0") << qint64(0) << true;
    // A header that is no length records one that no body has, an empty one included.
    QTest::newRow("not a number") << QByteArray("lots") << qint64(0) << false;
    QTest::newRow("negative") << QByteArray("-1") << qint64(0) << false;
    // The number is above the largest qint64, 9223372036854775807, so it cannot be converted and
    // counts as no length.
    QTest::newRow("past qint64") << QByteArray("99999999999999999999") << qint64(0) << false;
}

// Takes a header through both steps, recording the length and then judging the entry. The last
// check uses size 0 on purpose: QVariant converts unreadable text to 0, which would match an empty
// body if the failed conversion went unnoticed.
void CachePolicyTest::storedLengthDecidesWhatIsServed()
{
    QFETCH(QByteArray, contentLength);
    QFETCH(qint64, storedSize);
    QFETCH(bool, served);
    const qint64 recorded = Internal::storedBodyLength(contentLength);
    QCOMPARE(Internal::isWholeEntry(QVariant(recorded), storedSize), served);
    // As read back from a damaged entry: text that is no number is a miss.
    QVERIFY(!Internal::isWholeEntry(QVariant(QStringLiteral("lots")), 0));
}

// The entry URLs of two identities differ, hold no part of the Authorization header, and a
// request without credentials keeps its URL.
void CachePolicyTest::keysKeepIdentitiesApart()
{
    // A fixed salt makes the keys repeatable within the test.
    const QByteArray salt(32, 'k');
    // The two credentials share the user name and differ in the last character of the password
    // alone, so a key made from the name only would fail here.
    const QByteArray first = "Basic " + QByteArray("reader:tangerine-7").toBase64();
    const QByteArray second = "Basic " + QByteArray("reader:tangerine-8").toBase64();
    const QString firstKey = Internal::cacheIdentityKey(first, salt);
    const QString secondKey = Internal::cacheIdentityKey(second, salt);
    QVERIFY(firstKey != secondKey);
    // The same header and salt must give the same key, or a user would never find their own
    // entries again. Another salt must give another key.
    QCOMPARE(firstKey, Internal::cacheIdentityKey(first, salt));
    QVERIFY(firstKey != Internal::cacheIdentityKey(first, QByteArray(32, 'j')));
    // No header gives an empty key, and an empty key leaves the URL unchanged further down.
    // Together these keep anonymous entries under their plain URL.
    QVERIFY(Internal::cacheIdentityKey(QByteArray(), salt).isEmpty());

    const QUrl url(QStringLiteral("http://127.0.0.1:8080/ocs/v1/content/categories"));
    const QUrl firstEntry = Internal::cacheEntryUrl(url, firstKey);
    // The key travels as the user name of the entry URL, which separates identities while host,
    // path and query stay comparable.
    QCOMPARE(firstEntry.userName(), firstKey);
    QVERIFY(firstEntry != Internal::cacheEntryUrl(url, secondKey));
    QCOMPARE(Internal::cacheEntryUrl(url, QString()), url);
    // The text form is searched for both shapes of the credentials: the plain password and the
    // Base64 part that follows "Basic ".
    const QString stored = firstEntry.toString();
    QVERIFY(!stored.contains(QLatin1String("tangerine")));
    QVERIFY(!stored.contains(QString::fromLatin1(first.mid(6))));
}

#include "tst_cachepolicy.moc"
