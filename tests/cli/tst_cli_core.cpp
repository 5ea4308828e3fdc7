// The program's exit status follows the library's outcome: 0 for an answer with status code 100
// or the older form's "ok", 4 for every other status code and for an answer cut short, 3 for a
// transport failure, 6 for credentials missing or refused.

#include "clifixture.h"
#include "ocsserver.h"
#include "strictsuite.h"

#include <QTemporaryDir>
#include <QTest>

using LocalOcs::HttpResponse;
using LocalOcs::OcsServer;

// Runs the sorvane program against an HTTP server in this process and compares its exit status,
// and where a row gives one its error text, with what one canned answer should lead to.
// initTestCase starts the server and writes a providers file that carries its address. Each data
// row then puts its answer on the same categories path, runs `categories` and checks the result.
// The rows share one server, so each depends on its own route call taking effect before the
// program starts. The metatype declaration lets an HttpResponse travel as a column of test data.
Q_DECLARE_METATYPE(LocalOcs::HttpResponse)

class CliCoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }

    void exitStatusFollowsTheOutcome_data();
    void exitStatusFollowsTheOutcome();

private:
    OcsServer m_server;
    QTemporaryDir m_dir;
    QString m_providers;
};

void CliCoreTest::initTestCase()
{
    // The fixture's record helpers serve other suites.
    static_cast<void>(&ids);
    static_cast<void>(&dataRecords);
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.listenInThread());
    QFile demo(QStringLiteral(SORVANE_DEMO_DATA_DIR "/providers.xml"));
    QVERIFY(demo.open(QIODevice::ReadOnly));
    // The server has to listen before this point, because its address is written into the copy.
    m_providers = m_dir.filePath(u"providers.xml"_s);
    QFile file(m_providers);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file closes when this function returns, so its contents are on disk before a test starts
    // the program.
    file.write(demo.readAll().replace("@BASE_URL@", m_server.baseUrl().toEncoded()));
}

void CliCoreTest::exitStatusFollowsTheOutcome_data()
{
    QTest::addColumn<HttpResponse>("answer");
    QTest::addColumn<QString>("password"); // null: no --user
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // The payload is the same for 100, 101 and 199, so only the status code can explain a
    // different exit status.
    const QByteArray category = "<category><id>1</id><name>Tools</name></category>";
    QTest::newRow("100") << HttpResponse::ocs(category) << QString() << 0 << QString();
    QTest::newRow("101") << HttpResponse::ocs(category, 101, "not found") << QString() << 4
                         << u"OCS status 101: not found"_s;
    QTest::newRow("199") << HttpResponse::ocs(category, 199) << QString() << 4
                         << u"OCS status 199"_s;
    QTest::newRow("older form, ok")
        << HttpResponse::text(200, "<ocs><status>ok</status><message></message></ocs>", "text/xml")
        << QString() << 0 << QString();
    QTest::newRow("older form, failed")
        << HttpResponse::text(200, "<ocs><status>failed</status><message>no</message></ocs>",
                              "text/xml")
        << QString() << 4 << u"with the status \"failed\": no"_s;
    HttpResponse cut = HttpResponse::ocs(category + category + category);
    cut.closeMidBody = true;
    cut.noLength = true;
    // A partly received answer counts as an unusable answer (4), not as a transport failure (3).
    QTest::newRow("cut answer") << cut << QString() << 4 << u"the answer was cut short"_s;
    QTest::newRow("empty body") << HttpResponse::text(200, QByteArray(), "text/xml") << QString()
                                << 4
                                << u"the answer carried no OCS status: the server answered "
                                   "HTTP 200 with an empty body"_s;
    QTest::newRow("HTML page")
        << HttpResponse::text(200, "<html><body>Sign in</body></html>", "text/html") << QString()
        << 4
        << u"the answer carried no OCS status: the server answered HTTP 200 with a text/html "
           "page instead of an OCS document, starting: <html><body>Sign in</body></html>"_s;
    // Here the HTTP status itself is the failure, so the result is 3, whereas the HTML page above
    // came with HTTP 200 and gives 4.
    QTest::newRow("404") << HttpResponse::text(404, "gone") << QString() << 3
                         << u"answered with HTTP status 404"_s;
    HttpResponse challenge = HttpResponse::text(401, QByteArray());
    challenge.header("WWW-Authenticate", "Basic realm=\"OCS\"");
    QTest::newRow("401 without credentials") << challenge << QString() << 6 << QString();
    // The same challenge as in the row before, but this time `--user` and a password are given and
    // refused; both cases end in 6.
    QTest::newRow("401 refusing credentials") << challenge << u"guess"_s << 6 << QString();
}

void CliCoreTest::exitStatusFollowsTheOutcome()
{
    QFETCH(HttpResponse, answer);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QString, message);

    m_server.route("/ocs/v1/content/categories", answer);
    QStringList arguments{u"--providers"_s, m_providers};
    QStringList environment;
    // Tests for null, not for empty: an empty but non-null password would still pass `--user` and
    // set the variable.
    if (!password.isNull()) {
        arguments << u"--user"_s << u"mara"_s;
        environment << u"SORVANE_PASSWORD="_s + password;
    }
    const Run run = runSorvane(arguments + QStringList{u"categories"_s}, environment);

    QCOMPARE(run.status, status);
    // Rows without a text check the status alone.
    if (!message.isEmpty()) {
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }
}

QTEST_GUILESS_MAIN(CliCoreTest)
#include "tst_cli_core.moc"
