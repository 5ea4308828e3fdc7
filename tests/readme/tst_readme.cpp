// The README's first program, built from the README itself: its output against the demo
// provider, and the one line it writes for each kind of failure.

#include "clifixture.h"
#include "strictsuite.h"
#include <ocsserver.h>

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using LocalOcs::HttpResponse;
using LocalOcs::OcsServer;

// Runs the program through runSorvane and checks its exit status, output and error text. m_demo
// stands behind the successful run and m_server behind the refusals. Both are started once in
// initTestCase and shared by the tests, so failures() clears the routes before it sets its own.
class ReadmeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void initTestCase();
    void cleanupTestCase() { m_demo.stop(); }

    void againstTheDemoProvider();
    void failures_data();
    void failures();

private:
    QString providersFile(const QString &name, const QString &baseUrl);

    DemoProvider m_demo;
    QTemporaryDir m_dir;
    OcsServer m_server;
};

void ReadmeTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_demo.start());
    QVERIFY(m_server.listenInThread());
}

// Writes a list with one provider into the temporary directory and returns its path. A second call
// with the same name replaces the file. baseUrl goes into the XML unescaped, so it must hold no
// markup characters. A failed open or short write gives a warning, and the path is returned all
// the same.
QString ReadmeTest::providersFile(const QString &name, const QString &baseUrl)
{
    QFile file(m_dir.filePath(name));
    const QByteArray xml = "<providers><provider><id>local</id><location>" + baseUrl.toUtf8() +
                           "</location><name>Local Store</name><services>"
                           "<content ocsversion=\"1.6\"/></services></provider></providers>\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size()) {
        qWarning() << "cannot write" << file.fileName();
    }
    return file.fileName();
}

void ReadmeTest::againstTheDemoProvider()
{
    const Run run = runSorvane({m_demo.providers()});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(run.err, QString());
    const auto categories = dataRecords(u"categories.xml"_s, u"category"_s);
    QVERIFY(!categories.isEmpty());
    QVERIFY2(
        run.out.startsWith(u"Sorvane Demo Store has %1 categories:\n"_s.arg(categories.size())),
        qPrintable(run.out));
    for (const auto &category : categories) {
        // The id stands between two pairs of blanks, and a category without a display_name is
        // expected under its name.
        QVERIFY2(run.out.contains(u"  "_s + category.value(u"id"_s) + u"  "_s +
                                  category.value(u"display_name"_s, category.value(u"name"_s))),
                 qPrintable(run.out));
    }
    // Five items of the search, each with its id and name.
    const QString found = run.out.section(u"Found "_s, 1);
    QVERIFY2(!found.isEmpty(), qPrintable(run.out));
    // section() keeps what follows the first "Found ", so the rest of that heading line ends with
    // one newline and the five items add five: 6.
    QCOMPARE(found.count(u'\n'), 1 + 5);
}

void ReadmeTest::failures_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("message");

    // The @...@ words are placeholders that failures() turns into addresses, because the ports are
    // known only at run time.
    QTest::newRow("transport") << u"@DOWN@"_s << u"categories: transport error (HTTP status 0): "_s;
    QTest::newRow("status") << u"@SERVER@"_s
                            << u"categories: refused with OCS status 300: "
                               u"no catalogue today\n"_s;
    QTest::newRow("credentials")
        << u"@LOCKED@"_s
        << u"categories: the provider wants credentials (Provider::saveCredentials)\n"_s;
}

void ReadmeTest::failures()
{
    QFETCH(QString, provider);
    QFETCH(QString, message);

    // Listening briefly makes the system pick a free port. Once the probe is closed nothing
    // answers there, which gives the "transport" row its refused connection.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const QString closedPort = QString::number(probe.serverPort());
    probe.close();

    m_server.clearRoutes();
    m_server.route("/ocs/v1/content/categories",
                   HttpResponse::ocs(QByteArray(), 300, "no catalogue today"));
    m_server.route("/locked/content/categories", HttpResponse::ocs(QByteArray()));
    m_server.requireBasicAuth("/locked/", "mara", "quill-password");
    const QString baseUrl = provider == u"@DOWN@"_s     ? u"http://127.0.0.1:"_s + closedPort + u'/'
                            : provider == u"@SERVER@"_s ? m_server.url(u"ocs/v1/"_s).toString()
                                                        : m_server.url(u"locked/"_s).toString();

    const Run run = runSorvane({providersFile(u"local.xml"_s, baseUrl)});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QString());
    // The library's own warning about the missing credentials may stand before the line.
    QVERIFY2(run.errLines().constLast().startsWith(message.trimmed()), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(ReadmeTest)
#include "tst_readme.moc"
