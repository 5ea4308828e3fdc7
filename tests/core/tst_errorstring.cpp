// Metadata::errorString(): one sentence for each way a request ends, read from jobs that really
// ended that way against the local OCS server, so that the sentence follows what the job records.

#include "jobfixture.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/listjob.h>

#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

const QByteArray Categories = "<category><id>1</id><name>one</name></category>"
                              "<category><id>2</id><name>two</name></category>";

// The WWW-Authenticate header names the scheme, which is what makes the answer a request for
// credentials. Two rows share it: whether the request had credentials decides which sentence
// follows.
HttpResponse challenge()
{
    HttpResponse refused = HttpResponse::text(401, QByteArray());
    refused.header("WWW-Authenticate", "Basic realm=\"OCS\"");
    return refused;
}

} // namespace

// One server listens for the whole run. QTest calls init() and cleanup() around each data row, so
// every row starts from a reset service and sets its own route and credentials.
class ErrorStringTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.listen()); }
    void init()
    {
        failOnUnexpectedWarnings();
        m_service.reset();
    }
    void cleanup() { m_service.release(); }

    void sentences_data();
    void sentences();
    void connectionRefused();
    void aborted();

private:
    LocalService m_service;
};

void ErrorStringTest::sentences_data()
{
    // The error column is an int, so the rows cast the enum value and sentences() casts the
    // outcome in the same way before comparing.
    QTest::addColumn<HttpResponse>("answer");
    QTest::addColumn<QString>("user"); // empty: the request carries no credentials
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("sentence");

    QTest::newRow("success") << HttpResponse::ocs(Categories) << QString() << int(Metadata::Success)
                             << QStringLiteral("The request succeeded.");
    // Here the status is a word directly under the root element and the message is empty; the
    // outcome and the sentence must be the same as for the numbered form.
    QTest::newRow("older form, ok")
        << HttpResponse::text(200, "<ocs><status>ok</status><message/></ocs>", "text/xml")
        << QString() << int(Metadata::Success) << QStringLiteral("The request succeeded.");
    // The message already ends with a full stop, and the sentence must not end with two. Messages
    // without one, as in the rows below, get it added.
    QTest::newRow("OCS status")
        << HttpResponse::ocs(QByteArray(), 101, "no such category.") << QString()
        << int(Metadata::StatusError)
        << QStringLiteral("The provider refused the request with OCS status 101: no such "
                          "category.");
    QTest::newRow("OCS status, no message")
        << HttpResponse::ocs(QByteArray(), 199) << QString() << int(Metadata::StatusError)
        << QStringLiteral("The provider refused the request with OCS status 199: failed.");
    // A status that is a word is quoted in the sentence, where a number stands bare.
    QTest::newRow("older form, failed")
        << HttpResponse::text(200, "<ocs><status>failed</status><message>closed</message></ocs>",
                              "text/xml")
        << QString() << int(Metadata::StatusError)
        << QStringLiteral("The provider refused the request with the status \"failed\": closed.");
    // HTTP succeeded, so this counts as a status error and not as a transport error. The sentence
    // names the content type and quotes the start of the body to show what came instead.
    QTest::newRow("not OCS") << HttpResponse::text(200, "<html>a shop</html>", "text/html")
                             << QString() << int(Metadata::StatusError)
                             << QStringLiteral(
                                    "The answer carried no OCS status: the server "
                                    "answered HTTP 200 with a text/html page instead "
                                    "of an OCS document, starting: <html>a shop</html>.");
    // Without a length, an HTTP body ends where the connection closes, so the early close looks
    // like a regular end to the transport. Only the unfinished XML gives the cut away, hence
    // StatusError and not TransportError.
    HttpResponse cut = HttpResponse::ocs(Categories + Categories + Categories);
    cut.closeMidBody = true;
    cut.noLength = true;
    QTest::newRow("cut answer") << cut << QString() << int(Metadata::StatusError)
                                << QStringLiteral("The answer was cut short: its records are not "
                                                  "all there.");
    // %1 stands for the address of the request, which holds the server's port and is known only
    // when the test runs; sentences() fills it in.
    QTest::newRow("HTTP status") << HttpResponse::text(404, "gone") << QString()
                                 << int(Metadata::TransportError)
                                 << QStringLiteral("The provider answered with HTTP status 404: "
                                                   "Error transferring %1 - server replied: Not "
                                                   "Found.");
    QTest::newRow("credentials missing")
        << challenge() << QString() << int(Metadata::TransportError)
        << QStringLiteral("The provider asks for credentials that the request did not have "
                          "(HTTP status 401).");
    QTest::newRow("credentials refused")
        << challenge() << QStringLiteral("mara") << int(Metadata::TransportError)
        << QStringLiteral("The provider refused the credentials (HTTP status 401).");
    // The target is a file: URL, which an HTTP request must not be led to. The sentence keeps both
    // the status of the redirection and the reason it was not followed.
    QTest::newRow("redirection not followed")
        << HttpResponse::redirect(302, "file:///etc/hostname") << QString()
        << int(Metadata::TransportError)
        << QStringLiteral("The provider redirected the request (HTTP status 302) and the "
                          "redirection was not followed: Redirection to a file: URL not "
                          "followed.");
}

void ErrorStringTest::sentences()
{
    QFETCH(HttpResponse, answer);
    QFETCH(QString, user);
    QFETCH(int, error);
    QFETCH(QString, sentence);

    m_service.server.route("/ocs/v1/content/categories", answer);
    // The credentials are saved before the request is made. The route gives the same 401 whatever
    // is sent, so they end up refused.
    if (!user.isEmpty()) {
        m_service.provider.saveCredentials(user, QStringLiteral("guess"));
    }
    if (answer.closeMidBody) {
        // The parser says why the records stop.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("XML Error")));
    }
    const JobOutcome outcome = runJob(m_service.provider.requestCategories());
    QVERIFY(outcome);
    QCOMPARE(int(outcome.metadata.error()), error);
    const QString url =
        m_service.server.url(QStringLiteral("ocs/v1/content/categories")).toString();
    // arg() is called only when there is a marker to replace: QString warns about an argument
    // without one, and init() makes unexpected warnings fail the test.
    QCOMPARE(outcome.metadata.errorString(),
             sentence.contains(QLatin1String("%1")) ? sentence.arg(url) : sentence);
}

void ErrorStringTest::connectionRefused()
{
    // A port that nothing listens on: taken from the system, then given back.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    // The port is read while the probe still listens, because serverPort() gives 0 after close().
    const QUrl base(QStringLiteral("http://127.0.0.1:%1/ocs/v1/").arg(probe.serverPort()));
    probe.close();
    // A provider of its own, since the one in m_service points at the server that does answer.
    Provider provider = localProvider(m_service.platform.get(), base);
    const JobOutcome outcome = runJob(provider.requestCategories());
    QVERIFY(outcome);
    QCOMPARE(outcome.metadata.errorString(),
             QStringLiteral("The request failed before an answer arrived: Connection refused."));
}

void ErrorStringTest::aborted()
{
    // The server takes the request and sends nothing, so the job stays unfinished until it is
    // aborted.
    HttpResponse silent;
    silent.silent = true;
    m_service.server.route("/ocs/v1/content/categories", silent);
    ListJob<Category> *job = m_service.provider.requestCategories();
    Metadata seen;
    bool finished = false;
    // The metadata is copied inside the handler, while the job is certain to exist, and checked
    // after the wait.
    connect(job, &BaseJob::finished, this, [&] {
        finished = true;
        seen = job->metadata();
    });
    job->start();
    // Waits until the request has reached the server, so that abort() stops one under way and not
    // one still unsent.
    QTRY_VERIFY(!m_service.server.requests().isEmpty());
    job->abort();
    QTRY_VERIFY(finished);
    // An abort leaves the error at Success, so error() alone cannot tell it from a finished
    // request; the sentence can.
    QCOMPARE(seen.error(), Metadata::Success);
    QCOMPARE(seen.errorString(),
             QStringLiteral("No answer was read: the request was aborted or has not finished."));
    // A job's metadata before its answer reads the same.
    QCOMPARE(Metadata().errorString(), seen.errorString());
}

QTEST_GUILESS_MAIN(ErrorStringTest)
#include "tst_errorstring.moc"
