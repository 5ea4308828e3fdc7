// The retry policy of the built-in platform against the local server: which failures of a GET
// are sent again, how long it waits, and that writes go out exactly once.

#include "jobfixture.h"
#include "qtplatformdependent_p.h"
#include "retrypolicy_p.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/itemdeletejob.h>
#include <Sorvane/listjob.h>
#include <Sorvane/postjob.h>
#include <Sorvane/putjob.h>
#include <Sorvane/retrypolicy.h>

#include <limits>
#include <QElapsedTimer>
#include <QLocale>
#include <QTcpServer>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;
using namespace std::chrono_literals;

namespace {

/// The built-in platform, counting the GETs it is asked for.
class CountingPlatform : public QtPlatformDependent
{
public:
    // Counts attempts even when no server sees them, as in connectionRefused().
    int gets = 0;
    // A retry that goes through this virtual function is counted like the first attempt, so n
    // retries give n + 1.
    QNetworkReply *get(const QNetworkRequest &request) override
    {
        ++gets;
        // The qualified name calls the base version; an unqualified call would recurse.
        return QtPlatformDependent::get(request);
    }
};

const QByteArray OneCategory = "<category><id>c1</id></category>";

/// Answers with `failure` the first `failures` times, then with one category.
LocalOcs::Handler failingFirst(int failures, std::function<HttpResponse()> failure)
{
    // A std::function may be copied, and the shared pointer lets all copies of the handler use one
    // counter.
    auto count = std::make_shared<int>(0);
    return [count, failures, failure](const HttpRequest &) {
        // The old value is compared, then raised: with `failures` 2 the requests numbered 0 and 1
        // fail and number 2 gets the category.
        return (*count)++ < failures ? failure() : HttpResponse::ocs(OneCategory);
    };
}

RetryPolicy quickPolicy(int retries)
{
    // With these delays three retries wait at most 10, 20 and 40 ms, which keeps the tests quick.
    RetryPolicy policy;
    policy.setMaxRetries(retries);
    policy.setBaseDelay(10ms);
    policy.setMaxDelay(40ms);
    return policy;
}

} // namespace

// The default policy is static state of RetryPolicy, shared by all tests in the process. A test
// sets it, runs a job against the one server and compares the number of requests with 1 plus the
// retries expected. init() and cleanup() bring server, platform and policy back to a known state
// around each test and data row.
class RetryPolicyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(server.listen()); }
    void init()
    {
        Sorvane::Test::failOnUnexpectedWarnings();
        // Routes and recorded requests go, so that requestCount() starts from zero although the
        // server itself lives on.
        server.clearRoutes();
        server.clearRequests();
        // A new platform starts with `gets` at zero.
        platform = std::make_unique<CountingPlatform>();
    }
    void cleanup()
    {
        // QTest calls cleanup() after a failed test too, so a policy set there cannot leak into
        // the next one. A default-constructed policy is one that does not retry, as offUnlessSet()
        // checks.
        RetryPolicy::setDefaultPlatformPolicy(RetryPolicy());
        platform.reset();
    }

    void offUnlessSet();
    void retriesTheFailuresItMends_data();
    void retriesTheFailuresItMends();
    void givesUpAfterTheLastRetry();
    void connectionRefused();
    void timeout();
    void doesNotRetryOtherAnswers_data();
    void doesNotRetryOtherAnswers();
    void honoursRetryAfter();
    void retryAfterBeyondTheBoundIsNotWaitedFor();
    void writesAreSentExactlyOnce_data();
    void writesAreSentExactlyOnce();
    void abortBetweenAttempts();
    void backoffDoublesWithJitterUpToTheBound();
    void readsRetryAfter_data();
    void readsRetryAfter();
    void settersClamp_data();
    void settersClamp();
    void backoffOfExtremeSettingsStaysBounded();

private:
    // The job gets a plain pointer and the fixture keeps the platform, which therefore has to
    // outlive the job.
    ListJob<Category> *listJob(const QUrl &url)
    {
        return new ListJob<Category>(platform.get(), QNetworkRequest(url));
    }
    ListJob<Category> *listJob() { return listJob(server.url(QStringLiteral("ocs/v1/list"))); }

    OcsServer server;
    std::unique_ptr<CountingPlatform> platform;
};

void RetryPolicyTest::offUnlessSet()
{
    QVERIFY(!RetryPolicy::defaultPlatformPolicy().isEnabled());
    // A second request would succeed, so an unwanted retry would show both as Success and as a
    // count of 2.
    server.route("GET", "/ocs/v1/list",
                 failingFirst(1, [] { return HttpResponse::text(503, "busy"); }));
    const JobOutcome outcome = runJob(listJob());
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    QCOMPARE(outcome.metadata.statusCode(), 503);
    QCOMPARE(server.requestCount(), 1);
}

void RetryPolicyTest::retriesTheFailuresItMends_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("closeMidBody");
    QTest::newRow("502") << 502 << false;
    QTest::newRow("503") << 503 << false;
    QTest::newRow("504") << 504 << false;
    // The status is 200 here, so what has to trigger the retry is the broken transfer and not the
    // status code.
    QTest::newRow("connection closed in the answer") << 200 << true;
}

void RetryPolicyTest::retriesTheFailuresItMends()
{
    QFETCH(int, status);
    QFETCH(bool, closeMidBody);
    // Three retries are allowed and two are needed, so the job has to stop at the first success.
    RetryPolicy::setDefaultPlatformPolicy(quickPolicy(3));
    server.route("GET", "/ocs/v1/list", failingFirst(2, [status, closeMidBody] {
                     HttpResponse response = HttpResponse::text(status, "not now");
                     response.closeMidBody = closeMidBody;
                     return response;
                 }));
    QList<Category> items;
    const JobOutcome outcome = runList(listJob(), items);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(idsOf(items), QStringList{QStringLiteral("c1")});
    // Two failures and one success. The platform's own count agrees, so each retry was a new get()
    // call and not a repeat hidden below it.
    QCOMPARE(server.requestCount(), 3);
    QCOMPARE(platform->gets, 3);
}

void RetryPolicyTest::givesUpAfterTheLastRetry()
{
    // Ten failures are more than the policy can outlast: one attempt and two retries make 3
    // requests, and the job then reports the last 502.
    RetryPolicy::setDefaultPlatformPolicy(quickPolicy(2));
    server.route("GET", "/ocs/v1/list",
                 failingFirst(10, [] { return HttpResponse::text(502, "no upstream"); }));
    const JobOutcome outcome = runJob(listJob());
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    QCOMPARE(outcome.metadata.statusCode(), 502);
    QCOMPARE(server.requestCount(), 3);
}

void RetryPolicyTest::connectionRefused()
{
    // A port that was free a moment ago: nobody listens there.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    // Read before close(), after which the server no longer has a port.
    const quint16 port = probe.serverPort();
    probe.close();
    RetryPolicy::setDefaultPlatformPolicy(quickPolicy(2));
    const JobOutcome outcome =
        runJob(listJob(QUrl(QStringLiteral("http://127.0.0.1:%1/ocs/v1/list").arg(port))));
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    // Nothing listens on the port, so no server can count the attempts and the platform's counter
    // is used: 1 + 2.
    QCOMPARE(platform->gets, 3);
}

void RetryPolicyTest::timeout()
{
    RetryPolicy::setDefaultPlatformPolicy(quickPolicy(1));
    // The first request gets no answer at all and can end only by its timeout; the second is
    // answered.
    server.route("GET", "/ocs/v1/list", failingFirst(1, [] { return silence(); }));
    QNetworkRequest request(server.url(QStringLiteral("ocs/v1/list")));
    // In milliseconds, set on the request, so the test need not sit out the 30 s that the
    // platform's managers allow.
    request.setTransferTimeout(200);
    QList<Category> items;
    const JobOutcome outcome = runList(new ListJob<Category>(platform.get(), request), items);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(items.size(), 1);
    QCOMPARE(server.requestCount(), 2);
}

void RetryPolicyTest::doesNotRetryOtherAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("500") << 500;
    QTest::newRow("404") << 404;
    QTest::newRow("429") << 429;
    // Here the HTTP exchange succeeds and the error is in the body, with OCS status 999.
    QTest::newRow("OCS status error") << 200;
}

void RetryPolicyTest::doesNotRetryOtherAnswers()
{
    QFETCH(int, status);
    // Three retries are allowed, so a count of 1 shows that the kind of answer decided, not a
    // used-up limit.
    RetryPolicy::setDefaultPlatformPolicy(quickPolicy(3));
    // The route names no HTTP method and fails every time, so a repeated request would be counted
    // as well.
    server.route("/ocs/v1/list", status == 200 ? HttpResponse::ocs({}, 999, "busy")
                                               : HttpResponse::text(status, "no"));
    const JobOutcome outcome = runJob(listJob());
    QVERIFY(outcome.finishedOnce());
    QVERIFY(outcome.metadata.error() != Metadata::Success);
    QCOMPARE(server.requestCount(), 1);
}

void RetryPolicyTest::honoursRetryAfter()
{
    RetryPolicy::setDefaultPlatformPolicy(quickPolicy(1));
    server.route("GET", "/ocs/v1/list", failingFirst(1, [] {
                     return HttpResponse::text(503, "maintenance").header("Retry-After", "1");
                 }));
    // Started before the job, so the time measured includes the whole wait between the two
    // attempts.
    QElapsedTimer clock;
    clock.start();
    QList<Category> items;
    const JobOutcome outcome = runList(listJob(), items);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(server.requestCount(), 2);
    // The backoff alone would have waited at most 10 ms.
    QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
}

void RetryPolicyTest::retryAfterBeyondTheBoundIsNotWaitedFor()
{
    RetryPolicy policy = quickPolicy(3);
    // The server asks for 3600 s and the policy allows 2. The job then ends at once with the 503
    // it has, rather than waiting a shortened 2 s and trying again.
    policy.setMaxRetryAfter(2s);
    RetryPolicy::setDefaultPlatformPolicy(policy);
    // A retry would succeed, so the 503 checked below also shows that none took place.
    server.route("GET", "/ocs/v1/list", failingFirst(1, [] {
                     return HttpResponse::text(503, "maintenance").header("Retry-After", "3600");
                 }));
    const JobOutcome outcome = runJob(listJob());
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.statusCode(), 503);
    QCOMPARE(server.requestCount(), 1);
}

void RetryPolicyTest::writesAreSentExactlyOnce_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("closeMidBody");
    // Two failures that a GET would be retried for, each with three methods: six rows.
    for (const char *method : {"POST", "PUT", "DELETE"}) {
        QTest::addRow("%s 503", method) << QByteArray(method) << 503 << false;
        QTest::addRow("%s closed", method) << QByteArray(method) << 200 << true;
    }
}

void RetryPolicyTest::writesAreSentExactlyOnce()
{
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QFETCH(bool, closeMidBody);
    // Retries are switched on, so what keeps the count at 1 is the method of the request.
    RetryPolicy::setDefaultPlatformPolicy(quickPolicy(3));
    HttpResponse failure = HttpResponse::text(status, "not now");
    failure.closeMidBody = closeMidBody;
    server.route("/ocs/v1/write", failure);
    QNetworkRequest request(server.url(QStringLiteral("ocs/v1/write")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("application/x-www-form-urlencoded"));
    BaseJob *job = nullptr;
    if (method == "POST") {
        job = new PostJob(platform.get(), request, QByteArray("name=lantern"));
    } else if (method == "PUT") {
        job = new PutJob(platform.get(), request, QByteArray("name=lantern"));
    } else {
        job = new ItemDeleteJob<Category>(platform.get(), request);
    }
    const JobOutcome outcome = runJob(job);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    // Leaves time for a late repeat to show up: the three waits of this policy add up to at most
    // 10 + 20 + 40 = 70 ms.
    QTest::qWait(100);
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(server.lastRequest().method, method);
}

void RetryPolicyTest::abortBetweenAttempts()
{
    RetryPolicy policy = quickPolicy(1);
    // Jitter takes off at most half, so the retry would come 2.5 to 5 s after the failure. The
    // abort 200 ms after the request falls well inside that wait.
    policy.setBaseDelay(5s);
    policy.setMaxDelay(5s);
    RetryPolicy::setDefaultPlatformPolicy(policy);
    server.route("/ocs/v1/list", HttpResponse::text(503, "busy"));
    ListJob<Category> *job = listJob();
    // The job is the context of both the connection and the timer, so neither can fire on a job
    // that has been deleted.
    connect(&server, &OcsServer::requestReceived, job,
            [job] { QTimer::singleShot(200, job, &BaseJob::abort); });
    const JobOutcome outcome = runJob(job);
    QVERIFY(outcome.finishedOnce());
    // An aborted job still finishes, once, and the 503 it was waiting to retry is not reported as
    // an error.
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(server.requestCount(), 1);
}

void RetryPolicyTest::backoffDoublesWithJitterUpToTheBound()
{
    RetryPolicy policy;
    policy.setBaseDelay(100ms);
    policy.setMaxDelay(1000ms);
    // Pairs of attempt number, counted from 0, and longest delay in milliseconds: 100 doubled once
    // per attempt, cut off at 1000. Attempt 3 gives 800, attempt 4 would give 1600 and gets 1000.
    // Attempt 100 checks that so many doublings do not overflow.
    const QList<std::pair<int, qint64>> full = {{0, 100},  {1, 200},   {2, 400},   {3, 800},
                                                {4, 1000}, {10, 1000}, {100, 1000}};
    for (const auto &[attempt, longest] : full) {
        // The last argument, 0 to 1, sets how much of the delay the jitter removes, up to half.
        // For attempt 1 the values 0.0, 0.5 and 1.0 give 200, 150 and 100 ms.
        QCOMPARE(Internal::backoffDelay(policy, attempt, 0.0).count(), longest);
        QCOMPARE(Internal::backoffDelay(policy, attempt, 0.5).count(), longest * 3 / 4);
        QCOMPARE(Internal::backoffDelay(policy, attempt, 1.0).count(), longest / 2);
    }
    QCOMPARE(RetryPolicy::standard().maxRetries(), 3);
}

void RetryPolicyTest::readsRetryAfter_data()
{
    QTest::addColumn<QByteArray>("value");
    // The expected wait in milliseconds, where -1 means that the header value could not be used.
    // That is distinct from 0, which means to retry without waiting.
    QTest::addColumn<qint64>("wait");
    QTest::newRow("seconds") << QByteArray("120") << qint64(120000);
    QTest::newRow("zero") << QByteArray(" 0 ") << qint64(0);
    // The test sets the clock to 07:28:00 on this day, so the date lies 30 s ahead.
    QTest::newRow("date") << QByteArray("Wed, 21 Oct 2026 07:28:30 GMT") << qint64(30000);
    // A date already behind the clock means no wait, not an unusable value.
    QTest::newRow("date passed") << QByteArray("Wed, 21 Oct 2026 07:00:00 GMT") << qint64(0);
    QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
    QTest::newRow("words") << QByteArray("soon") << qint64(-1);
    QTest::newRow("date without GMT") << QByteArray("Wed, 21 Oct 2026 07:28:30 CET") << qint64(-1);
    QTest::newRow("date, no such day") << QByteArray("Wed, 32 Oct 2026 07:28:30 GMT") << qint64(-1);
    // A number this large is held to one day, 86400000 ms.
    QTest::newRow("seconds past a day") << QByteArray("99999999999999999") << qint64(86400000);
    // Times that local clocks skip or repeat (in St. John's, in Central Europe) are plain UTC
    // times all the same: the suite also runs with TZ set to such a zone.
    QTest::newRow("in a local spring-forward gap")
        << QByteArray("Sun, 10 Mar 2024 02:30:00 GMT") << qint64(30000);
    QTest::newRow("in a local fall-back hour")
        << QByteArray("Sun, 27 Oct 2024 02:30:00 GMT") << qint64(30000);
}

void RetryPolicyTest::readsRetryAfter()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, wait);
    // A fixed time is passed in instead of the system clock, so the waits computed from dates come
    // out the same on every run.
    QDateTime now(QDate(2026, 10, 21), QTime(7, 28), Qt::UTC);
    if (value.startsWith("Sun")) {
        // Characters 5 to 15 are the date: "10 Mar 2024" in "Sun, 10 Mar 2024 02:30:00 GMT". The C
        // locale reads the English month names whatever the system's language.
        const QDateTime asked(QLocale::c().toDate(QString::fromLatin1(value.mid(5, 11)),
                                                  QStringLiteral("dd MMM yyyy")),
                              QTime(2, 30), Qt::UTC);
        // Puts the clock at 02:29:30 UTC, 30 s before the time in the header. A conversion through
        // local time could shift one of the two by an hour.
        now = asked.addSecs(-30);
    }
    QCOMPARE(Internal::retryAfter(value, now).count(), wait);
}

void RetryPolicyTest::settersClamp_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<qint64>("given");
    QTest::addColumn<qint64>("kept");
    // 24 * 60 * 60 * 1000 milliseconds, the upper limit for each of the three waits.
    const qint64 day = 86400000;
    const qint64 huge = std::numeric_limits<qint64>::max();
    for (const QString &setting : {QStringLiteral("baseDelay"), QStringLiteral("maxDelay"),
                                   QStringLiteral("maxRetryAfter")}) {
        QTest::addRow("%s negative", qPrintable(setting)) << setting << qint64(-250) << qint64(0);
        QTest::addRow("%s one second", qPrintable(setting))
            << setting << qint64(1000) << qint64(1000);
        QTest::addRow("%s huge", qPrintable(setting)) << setting << huge << day;
        // The smallest qint64 has no positive counterpart, so it also covers code that would
        // negate the value.
        QTest::addRow("%s most negative", qPrintable(setting))
            << setting << std::numeric_limits<qint64>::min() << qint64(0);
    }
    QTest::newRow("maxRetries negative") << QStringLiteral("maxRetries") << qint64(-1) << qint64(0);
    QTest::newRow("maxRetries five") << QStringLiteral("maxRetries") << qint64(5) << qint64(5);
    // Not the qint64 maximum, because the setter takes an int and the value has to survive the
    // conversion.
    QTest::newRow("maxRetries huge")
        << QStringLiteral("maxRetries") << qint64(std::numeric_limits<int>::max())
        << qint64(RetryPolicy::MaxRetriesBound);
}

void RetryPolicyTest::settersClamp()
{
    QFETCH(QString, setting);
    QFETCH(qint64, given);
    QFETCH(qint64, kept);
    // Starting from the standard policy leaves the other settings at usual values, so the delays
    // below show the effect of the one that is changed.
    RetryPolicy policy = RetryPolicy::standard();
    const std::chrono::milliseconds wait(given);
    qint64 read = 0;
    if (setting == u"baseDelay") {
        policy.setBaseDelay(wait);
        read = policy.baseDelay().count();
    } else if (setting == u"maxDelay") {
        policy.setMaxDelay(wait);
        read = policy.maxDelay().count();
    } else if (setting == u"maxRetryAfter") {
        policy.setMaxRetryAfter(wait);
        read = policy.maxRetryAfter().count();
    } else {
        policy.setMaxRetries(int(given));
        read = policy.maxRetries();
    }
    QCOMPARE(read, kept);
    // Whatever was set, a retry still comes after a wait of 0 .. a day: a negative base delay
    // does not turn retries off, a huge one does not overflow.
    for (int attempt = 0; attempt < 40; ++attempt) {
        // A factor of 0.3 takes off 15 percent. Forty attempts are enough doublings to run any
        // base delay above zero into the limit.
        const qint64 delay = Internal::backoffDelay(policy, attempt, 0.3).count();
        QVERIFY2(delay >= 0 && delay <= 86400000, qPrintable(QString::number(delay)));
    }
}

void RetryPolicyTest::backoffOfExtremeSettingsStaysBounded()
{
    RetryPolicy policy;
    // Both values are cut to one day by the setters, so the base delay already equals the maximum
    // and doubling cannot raise it further.
    policy.setBaseDelay(std::chrono::milliseconds::max());
    policy.setMaxDelay(std::chrono::milliseconds::max());
    QCOMPARE(Internal::backoffDelay(policy, 30, 0.0), RetryPolicy::LongestWait);
    // The highest attempt number there is, with full jitter, gives exactly half of the longest
    // wait.
    QCOMPARE(Internal::backoffDelay(policy, std::numeric_limits<int>::max(), 1.0),
             RetryPolicy::LongestWait / 2);
    // A negative attempt number does not shorten the delay, and a jitter that is not a number
    // takes nothing off.
    QCOMPARE(Internal::backoffDelay(policy, -5, std::numeric_limits<double>::quiet_NaN()),
             RetryPolicy::LongestWait);
    // Stored as 0, and doubling zero three times leaves zero: the retry comes without a wait.
    policy.setBaseDelay(std::chrono::milliseconds(-100));
    QCOMPARE(Internal::backoffDelay(policy, 3, 0.0).count(), 0);
}

QTEST_GUILESS_MAIN(RetryPolicyTest)
#include "tst_retrypolicy.moc"
