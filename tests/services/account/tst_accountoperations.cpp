// The account data operations as they reach the server: method, path, query, headers and body
// bytes, and the cases in which they build no job.

#include "jobfixture.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include "wirefixture.h"
#include <Sorvane/accountbalance.h>
#include <Sorvane/config.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/postjob.h>
#include <Sorvane/privatedata.h>

#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;
using namespace Qt::StringLiterals;

// Checks the account operations from both sides: the exact request that a good call sends, and the
// arguments for which no job comes back. The tables hold their calls as functions of a Provider,
// so the shared helpers can make the call themselves against the provider of the service fixture.
class AccountOperationsTest : public Sorvane::Test::ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void requests_data();
    void requests() { checkWireRow(service); }
    void setPrivateData_data();
    void setPrivateData();
    void setPrivateDataAuthenticates();
    void noJob_data();
    void noJob();
};

void AccountOperationsTest::requests_data()
{
    // The columns have to exist before the first row is added, and checkWireRow relies on them
    // when requests() runs.
    addWireColumns();
    wireRow(
        "config", [](Provider &p) { return p.requestConfig(); }, "GET", "/ocs/v1/config");
    wireRow(
        "balance", [](Provider &p) { return p.requestAccountBalance(); }, "GET",
        "/ocs/v1/person/balance");
    wireRow(
        "private data",
        [](Provider &p) { return p.requestPrivateData(u"quillnotes"_s, u"theme"_s); }, "GET",
        "/ocs/v1/privatedata/getattribute/quillnotes/theme");
    // Each of the two is one segment: a slash inside one cannot reach another application's data.
    wireRow(
        "private data, slash inside",
        [](Provider &p) { return p.requestPrivateData(u"quill/notes"_s, u"a b?"_s); }, "GET",
        "/ocs/v1/privatedata/getattribute/quill%2Fnotes/a%20b%3F");
}

void AccountOperationsTest::setPrivateData_data()
{
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("part");

    QTest::newRow("plain") << u"quillnotes"_s << u"theme"_s << u"dark"_s
                           << QByteArray("/ocs/v1/privatedata/setattribute/quillnotes/theme")
                           << QByteArray("dark");
    // An empty value is a legitimate write and sends an empty part, unlike an empty app or key,
    // which noJob_data() expects to be refused.
    QTest::newRow("empty value") << u"quillnotes"_s << u"theme"_s << QString()
                                 << QByteArray("/ocs/v1/privatedata/setattribute/quillnotes/theme")
                                 << QByteArray();
    // The ü becomes the bytes C3 BC and the ß C3 9F, while the line break stays CR LF. The
    // expected literal is split before the "e" because a hex escape would otherwise take that
    // letter as a further digit.
    QTest::newRow("utf-8 and lines")
        << u"quillnotes"_s << u"motd"_s << u"Grüße\r\nzwei"_s
        << QByteArray("/ocs/v1/privatedata/setattribute/quillnotes/motd")
        << QByteArray("Gr\xc3\xbc\xc3\x9f"
                      "e\r\nzwei");
    QTest::newRow("slash inside") << u"a/b"_s << u"c/d"_s << u"v"_s
                                  << QByteArray("/ocs/v1/privatedata/setattribute/a%2Fb/c%2Fd")
                                  << QByteArray("v");
}

void AccountOperationsTest::setPrivateData()
{
    QFETCH(QString, app);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, part);

    // Captured by value, so the function holds its own copies of the row's strings.
    const Operation operation = [=](Provider &p) { return p.setPrivateData(app, key, value); };
    checkMultipartRequest(service, operation, path, {{"value", part}});
}

// The write is guarded on servers: it answers the challenge with the provider's credentials.
void AccountOperationsTest::setPrivateDataAuthenticates()
{
    // Only paths below privatedata demand the login; the catch-all route supplies the successful
    // answer once it is given.
    service.server.requireBasicAuth("/ocs/v1/privatedata/", "mara", "quill-pass");
    service.server.routePrefix("/",
                               [](const HttpRequest &) { return HttpResponse::ocs(QByteArray()); });
    // The credentials must be saved before the job is made and run, or there would be nothing to
    // answer the challenge with.
    QVERIFY(service.provider.saveCredentials(u"mara"_s, u"quill-pass"_s));

    const JobOutcome outcome =
        runJob(service.provider.setPrivateData(u"quillnotes"_s, u"theme"_s, u"dark"_s));
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    // This looks at the last request received, so an earlier attempt without the header does not
    // disturb the check.
    QCOMPARE(service.server.lastRequest().header("Authorization"),
             "Basic " + QByteArrayLiteral("mara:quill-pass").toBase64());
}

void AccountOperationsTest::noJob_data()
{
    QTest::addColumn<Operation>("operation");

    // An empty segment would leave a path such as getattribute//theme, which no longer names an
    // application.
    QTest::newRow("read, empty app")
        << Operation([](Provider &p) { return p.requestPrivateData(QString(), u"theme"_s); });
    QTest::newRow("read, empty key")
        << Operation([](Provider &p) { return p.requestPrivateData(u"quillnotes"_s, QString()); });
    // Dot segments are removed when a URL is resolved: getattribute/../theme would turn into
    // privatedata/theme and so address something else. Percent-encoding does not help here,
    // because a dot is an unreserved character.
    QTest::newRow("read, dot-dot")
        << Operation([](Provider &p) { return p.requestPrivateData(u".."_s, u"theme"_s); });
    QTest::newRow("write, empty app") << Operation(
        [](Provider &p) { return p.setPrivateData(QString(), u"theme"_s, u"dark"_s); });
    QTest::newRow("write, empty key") << Operation(
        [](Provider &p) { return p.setPrivateData(u"quillnotes"_s, QString(), u"dark"_s); });
    // A single dot would vanish in the same way and leave setattribute/quillnotes/ without a key.
    QTest::newRow("write, dot") << Operation(
        [](Provider &p) { return p.setPrivateData(u"quillnotes"_s, u"."_s, u"dark"_s); });
}

void AccountOperationsTest::noJob()
{
    QFETCH(Operation, operation);
    // The provider passed here is the fixture's own, so the arguments in the row are the reason
    // for the refusal.
    QVERIFY(refuses(service, operation, service.provider));
}

QTEST_GUILESS_MAIN(AccountOperationsTest)
#include "tst_accountoperations.moc"
