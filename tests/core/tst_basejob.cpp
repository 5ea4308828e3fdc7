// The job machinery end to end: what each verb puts on the wire, how redirections, challenges,
// failures, cancellations and odd answers end, against the local OCS server.

#include "jobfixture.h"
#include "ocsserver.h"
#include "requestbody_p.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/itemdeletejob.h>
#include <Sorvane/listjob.h>
#include <Sorvane/postjob.h>
#include <Sorvane/putjob.h>

#include <QBuffer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace Sorvane;
using namespace Sorvane::Test;

using FormFields = QMap<QString, QString>;

namespace {

// A typical test gives the local server its routes, runs one job with runJob() or runList(), then
// checks both ends: the outcome the job finished with, and the requests that the server or the
// recording platform counted. init() and cleanup() reset and release the shared service around
// every row, and the exact request counts depend on that. Tests that must act while a request is
// under way hook the server's requestReceived signal through a queued connection and disconnect it
// once the job has ended. Jobs that are expected not to finish are watched through a QPointer
// instead.
const QByteArray OneCategory = "<category><id>1</id><name>one</name></category>";
// The length is spelled out because a QByteArray made from a plain literal would stop at the zero
// byte. Three letters, the zero, five letters and the line end make 11. The zero and the line end
// show whether a raw body is sent unchanged.
const QByteArray RawBody("raw\0bytes\r\n", 11);
// What formFields() must become: the umlaut as its two UTF-8 bytes, the ampersand as %26 and the
// space as %20, not as a plus sign.
const QByteArray FormBody = "a=%C3%A4%26&b=x%20y";

// "b" is listed before "a" on purpose of order: QMap sorts its keys, so the encoded form starts
// with "a" whatever the order here.
QMap<QString, QString> formFields()
{
    return {{QStringLiteral("b"), QStringLiteral("x y")},
            {QStringLiteral("a"), QStringLiteral("\u00e4&")}};
}

// The value of a Basic Authorization header: user, colon and password in Base64. "bob" and "pw"
// give "Basic Ym9iOnB3"; with an empty password the colon stays.
QByteArray basic(const QByteArray &user, const QByteArray &password)
{
    return "Basic " + QByteArray(user + ':' + password).toBase64();
}

// Header names are compared without regard to case, as HTTP has them, and values exactly. A header
// of the right name with another value does not end the search, so a repeated header is found too.
bool hasHeader(const Metadata &metadata, const QByteArray &name, const QByteArray &value)
{
    for (const auto &[key, text] : metadata.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0 && text == value) {
            return true;
        }
    }
    return false;
}

} // namespace

class BaseJobTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void verbsReachTheServer_data();
    void verbsReachTheServer();
    void formEncoding_data();
    void formEncoding();

    void redirectionsOfGetAreFollowed_data();
    void redirectionsOfGetAreFollowed();
    void redirectionsNotFollowed_data();
    void redirectionsNotFollowed();
    void redirectionLoopEnds();
    void sameOriginRedirectionKeepsCredentials_data();
    void sameOriginRedirectionKeepsCredentials();
    void crossOriginRedirectionDropsCredentials_data();
    void crossOriginRedirectionDropsCredentials();
    void challengeAnsweredFromRequestAttributes_data();
    void challengeAnsweredFromRequestAttributes();

    void httpErrorStatuses_data();
    void httpErrorStatuses();
    void connectionClosedMidBody();
    void unreachablePort();
    void silentServerTimesOut();

    void abortBeforeWork_data();
    void abortBeforeWork();
    void abortInFlight();
    void cancellationByOthersIsAFailure();
    void startTwiceSendsOnce();
    void lateListenerGetsProgress();
    void nullReply_data();
    void nullReply();
    void waitsForThePlatform();
    void lateReadyChangedNeverResends();

    void zeroByteEndsTheBody_data();
    void zeroByteEndsTheBody();
    void statusRules_data();
    void statusRules();
    void metadataBeforeFinish();
    void passwordNeverInDebugOutput();

private:
    BaseJob *makeJob(const QByteArray &verb, const QNetworkRequest &request, QIODevice *device);

    // One server serves the whole run: it starts to listen in initTestCase(), and the tests share
    // its port.
    LocalService service;
};

void BaseJobTest::initTestCase()
{
    // Name and version are what the tests later expect as the User-Agent "CoreTests/1.5", so they
    // are set before the first request is made.
    QCoreApplication::setApplicationName(QStringLiteral("CoreTests"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.5"));
    QVERIFY(service.listen());
}

void BaseJobTest::init()
{
    Sorvane::Test::failOnUnexpectedWarnings();
    service.reset();
}

void BaseJobTest::cleanup() { service.release(); }

// Turns the verb column of a table into a job. Only the two "device" verbs use the device, so
// other callers may pass null; it stays the caller's and has to outlive the job. A verb that
// matches no branch falls through to the DELETE job, so a mistyped one would test DELETE.
BaseJob *BaseJobTest::makeJob(const QByteArray &verb, const QNetworkRequest &request,
                              QIODevice *device)
{
    PlatformDependent *p = service.platform.get();
    if (verb == "get") {
        return new ListJob<Category>(p, request);
    }
    if (verb == "post form") {
        return new PostJob(p, request, formFields());
    }
    if (verb == "post bytes") {
        return new PostJob(p, request, RawBody);
    }
    if (verb == "post device") {
        return new PostJob(p, request, device);
    }
    if (verb == "put form") {
        return new PutJob(p, request, formFields());
    }
    if (verb == "put bytes") {
        return new PutJob(p, request, RawBody);
    }
    if (verb == "put device") {
        return new PutJob(p, request, device);
    }
    return new ItemDeleteJob<Category>(p, request);
}

void BaseJobTest::verbsReachTheServer_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    // The word the job's debug line uses for the request, checked beside the HTTP method.
    QTest::addColumn<QString>("operation");

    QTest::newRow("GET") << QByteArray("get") << QByteArray("GET") << QByteArray()
                         << QStringLiteral("Get");
    QTest::newRow("POST form") << QByteArray("post form") << QByteArray("POST") << FormBody
                               << QStringLiteral("Post");
    QTest::newRow("POST bytes") << QByteArray("post bytes") << QByteArray("POST") << RawBody
                                << QStringLiteral("Post");
    QTest::newRow("POST device") << QByteArray("post device") << QByteArray("POST") << RawBody
                                 << QStringLiteral("Post");
    QTest::newRow("PUT form") << QByteArray("put form") << QByteArray("PUT") << FormBody
                              << QStringLiteral("Put");
    QTest::newRow("PUT bytes") << QByteArray("put bytes") << QByteArray("PUT") << RawBody
                               << QStringLiteral("Put");
    QTest::newRow("PUT device") << QByteArray("put device") << QByteArray("PUT") << RawBody
                                << QStringLiteral("Put");
    QTest::newRow("DELETE") << QByteArray("delete") << QByteArray("DELETE") << QByteArray()
                            << QStringLiteral("Delete");
}

void BaseJobTest::verbsReachTheServer()
{
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    QFETCH(QString, operation);

    // Capturing starts before the job is created, so that no debug line of the job is missed.
    DebugCapture messages;
    service.server.route("/ocs/v1/some/path", HttpResponse::ocs(OneCategory));
    QBuffer device;
    device.setData(RawBody);
    // Every row gets the opened buffer, though only the device rows read from it. It lives on the
    // stack and outlasts runJob().
    QVERIFY(device.open(QIODevice::ReadOnly));

    const JobOutcome outcome = runJob(makeJob(verb, service.request("some/path"), &device));

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(service.server.requestCount(), 1);
    const HttpRequest sent = service.server.lastRequest();
    QCOMPARE(sent.method, method);
    QCOMPARE(sent.path, QByteArray("/ocs/v1/some/path"));
    QCOMPARE(sent.query, QByteArray());
    // Expected for every verb, for raw bodies and for requests without a body as well.
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(sent.header("User-Agent"), QByteArray("CoreTests/1.5"));
    QCOMPARE(sent.body, body);
    // The debug output of a QUrl puts the address between QUrl(" and "), which the pattern
    // repeats. For the GET row the line starts with "executing Get request for".
    const QString trace =
        QStringLiteral("executing %1 request for QUrl(\"%2\")")
            .arg(operation, service.server.url(QStringLiteral("ocs/v1/some/path")).toString());
    QVERIFY2(messages.debugLines().contains(trace), qPrintable(messages.debugLines().join(u'\n')));
}

void BaseJobTest::formEncoding_data()
{
    QTest::addColumn<FormFields>("fields");
    QTest::addColumn<QByteArray>("body");

    // No fields make an empty body, not a lone "=".
    QTest::newRow("empty") << FormFields() << QByteArray();
    QTest::newRow("key order, UTF-8, space") << formFields() << FormBody;
    QTest::newRow("unreserved stay")
        << FormFields{{QStringLiteral("k-._~"), QStringLiteral("AZaz09-._~")}}
        << QByteArray("k-._~=AZaz09-._~");
    // A plus sign left as it is would be read back as a space by a form decoder, and a bare
    // percent sign as the start of an escape. "c+d" therefore becomes "c%2Bd", and "%" becomes
    // "%25".
    QTest::newRow("separators encoded")
        << FormFields{{QStringLiteral("a=b"), QStringLiteral("c+d&e/f?g#%")}}
        << QByteArray("a%3Db=c%2Bd%26e%2Ff%3Fg%23%25");
    // A null string as value still sends the key and the equals sign, so the field is not lost.
    QTest::newRow("empty value") << FormFields{{QStringLiteral("x"), QString()}}
                                 << QByteArray("x=");
}

void BaseJobTest::formEncoding()
{
    // QFETCH is a macro, and the comma inside QMap<QString, QString> would split its arguments;
    // the FormFields alias avoids that.
    QFETCH(FormFields, fields);
    QFETCH(QByteArray, body);

    // The encoder is checked by itself first, then through a real POST, which tells an encoding
    // error from one in sending.
    QCOMPARE(Internal::encodeForm(fields), body);

    service.server.route("/ocs/v1/form", HttpResponse::ocs({}));
    QVERIFY(runJob(new PostJob(service.platform.get(), service.request("form"), fields))
                .finishedOnce());
    QCOMPARE(service.server.lastRequest().body, body);
    // What a PHP server makes of it is the map again.
    QList<std::pair<QString, QString>> decoded;
    // The map is walked in key order, which is also the order of the fields in the body, so the
    // two lists can be compared directly.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        decoded.append(std::make_pair(it.key(), it.value()));
    }
    QCOMPARE(service.server.lastRequest().formFields(), decoded);
}

void BaseJobTest::redirectionsOfGetAreFollowed_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");

    // Qt Test calls this once, after initTestCase() and before the rows run, so the port is
    // already known. The address stays right only because the server keeps its port when init()
    // resets the service for each row.
    const QByteArray absolute = service.server.url(QStringLiteral("ocs/v1/target")).toEncoded();
    for (const int status : {301, 302, 303, 307}) {
        QTest::addRow("%d relative", status) << status << QByteArray("target");
        QTest::addRow("%d absolute", status) << status << absolute;
    }
    QTest::newRow("302 absolute path") << 302 << QByteArray("/ocs/v1/target");
    // Resolved against /ocs/v1/start, ".." leads up to /ocs/ and the rest back down to
    // /ocs/v1/target. The plain "target" of the rows above just replaces "start".
    QTest::newRow("302 dot-dot") << 302 << QByteArray("../v1/target");
}

void BaseJobTest::redirectionsOfGetAreFollowed()
{
    QFETCH(int, status);
    QFETCH(QByteArray, location);

    DebugCapture messages;
    service.server.route("/ocs/v1/start", HttpResponse::redirect(status, location));
    service.server.route("/ocs/v1/target", HttpResponse::ocs(OneCategory, 100, "from target"));
    QList<Category> items;
    const JobOutcome outcome =
        runList(new ListJob<Category>(service.platform.get(), service.request("start")), items);

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    // Only the target's answer carries this message, so it shows which of the two bodies was read.
    QCOMPARE(outcome.metadata.message(), QStringLiteral("from target"));
    QCOMPARE(items.size(), 1);
    const QList<HttpRequest> requests = service.server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).path, QByteArray("/ocs/v1/start"));
    QCOMPARE(requests.at(1).method, QByteArray("GET"));
    QCOMPARE(requests.at(1).path, QByteArray("/ocs/v1/target"));
    // The redirected request is a copy of the first one: its headers stay.
    QCOMPARE(requests.at(1).header("User-Agent"), QByteArray("CoreTests/1.5"));
    QCOMPARE(requests.at(1).header("Content-Type"),
             QByteArray("application/x-www-form-urlencoded"));
    // The wording follows the form of the Location header, not the resolved address:
    // "/ocs/v1/target" counts as relative because it does not begin with "http:". The address in
    // the line is the resolved one either way.
    const QString trace = QStringLiteral("resolving %1 URL redirection to \"%2\"")
                              .arg(location.startsWith("http:") ? u"absolute" : u"relative",
                                   service.server.url(QStringLiteral("ocs/v1/target")).toString());
    QVERIFY2(messages.debugLines().contains(trace), qPrintable(messages.debugLines().join(u'\n')));
}

void BaseJobTest::redirectionsNotFollowed_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<Metadata::Error>("error");
    // The meaning depends on the outcome: for a transport error this is the HTTP status, for a
    // success the status code from the OCS answer. That is why the 308 row expects 100.
    QTest::addColumn<int>("statusCode");

    QTest::newRow("POST 302") << QByteArray("post form") << 302 << QByteArray("target")
                              << Metadata::TransportError << 302;
    QTest::newRow("PUT 301") << QByteArray("put form") << 301 << QByteArray("target")
                             << Metadata::TransportError << 301;
    QTest::newRow("DELETE 307") << QByteArray("delete") << 307 << QByteArray("target")
                                << Metadata::TransportError << 307;
    QTest::newRow("GET 302 without target")
        << QByteArray("get") << 302 << QByteArray() << Metadata::TransportError << 302;
    // The bracket of the IPv6 address is never closed, so no valid URL can be made of it.
    QTest::newRow("GET 302 to an invalid URL")
        << QByteArray("get") << 302 << QByteArray("http://[::1") << Metadata::TransportError << 302;
    // 308 is not one of the redirections a job follows: its own body is the answer.
    QTest::newRow("GET 308") << QByteArray("get") << 308 << QByteArray("target")
                             << Metadata::Success << 100;
}

void BaseJobTest::redirectionsNotFollowed()
{
    QFETCH(QByteArray, verb);
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(Metadata::Error, error);
    QFETCH(int, statusCode);

    // The redirection carries a complete, successful OCS answer. If a job read it in one of the
    // failing rows, the outcome would be Success with 100 instead of the transport error.
    HttpResponse redirect = HttpResponse::ocs({}, 100, "the redirection itself");
    redirect.status = status;
    // An empty location stands for a redirection without any Location header, not for an empty
    // one.
    if (!location.isEmpty()) {
        redirect.header("Location", location);
    }
    service.server.route("/ocs/v1/start", redirect);
    // The target exists even though no job should reach it: a redirection that was followed would
    // succeed and show up as a second request.
    service.server.route("/ocs/v1/target", HttpResponse::ocs(OneCategory, 100, "from target"));

    // No row of this table uses a device verb, so null is enough here.
    const JobOutcome outcome = runJob(makeJob(verb, service.request("start"), nullptr));

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), error);
    QCOMPARE(outcome.metadata.statusCode(), statusCode);
    QCOMPARE(service.server.requestCount(), 1);
    QCOMPARE(service.server.lastRequest().path, QByteArray("/ocs/v1/start"));
}

void BaseJobTest::redirectionLoopEnds()
{
    // "loop" resolves against /ocs/v1/loop to the same address, so every answer sends the job back
    // to where it was.
    service.server.route("/ocs/v1/loop", HttpResponse::redirect(302, "loop"));

    const JobOutcome outcome =
        runJob(new ListJob<Category>(service.platform.get(), service.request("loop")));

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    QCOMPARE(outcome.metadata.statusCode(), 302);
    // The first request and the fifty redirections a job follows.
    QCOMPARE(service.server.requestCount(), 51);
}

void BaseJobTest::sameOriginRedirectionKeepsCredentials_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::newRow("relative") << QByteArray("private/target");
    QTest::newRow("absolute")
        << service.server.url(QStringLiteral("ocs/v1/private/target")).toEncoded();
}

void BaseJobTest::sameOriginRedirectionKeepsCredentials()
{
    QFETCH(QByteArray, location);

    // Only the private path asks for a password. The start page is open, so the challenge first
    // comes after the redirection.
    service.server.requireBasicAuth("/ocs/v1/private/", "alice", "s3cret");
    service.server.route("/ocs/v1/start", HttpResponse::redirect(302, location));
    service.server.route("/ocs/v1/private/target", HttpResponse::ocs(OneCategory));
    QVERIFY(service.provider.saveCredentials(QStringLiteral("alice"), QStringLiteral("s3cret")));

    const JobOutcome outcome =
        runJob(new ListJob<Category>(service.platform.get(), service.request("start")));

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    // Only the last request is looked at, because the target may be asked twice: once without
    // credentials, answered by the challenge, and again with them.
    QCOMPARE(service.server.lastRequest().path, QByteArray("/ocs/v1/private/target"));
    QCOMPARE(service.server.lastRequest().header("Authorization"), basic("alice", "s3cret"));
}

void BaseJobTest::crossOriginRedirectionDropsCredentials_data()
{
    QTest::addColumn<bool>("otherPort");
    QTest::newRow("other port") << true;
    QTest::newRow("other host name") << false;
}

void BaseJobTest::crossOriginRedirectionDropsCredentials()
{
    QFETCH(bool, otherPort);
    if (!otherPort) {
        // This row uses another name for the same server, so the name has to lead to the IPv4
        // loopback address. Where it does not, the job would fail for a different reason, and the
        // row is skipped.
        const QList<QHostAddress> addresses =
            QHostInfo::fromName(QStringLiteral("localhost")).addresses();
        if (!addresses.contains(QHostAddress(QHostAddress::LocalHost))) {
            QSKIP("localhost does not resolve to 127.0.0.1 on this machine");
        }
    }

    // The other origin asks for the same user and password, so only credentials that were
    // kept across the redirection could get through.
    OcsServer other;
    QVERIFY(other.listen());
    // With another port the target is the second server; with another host name it is the first
    // one, reached under a different name. In each row just one part of the origin differs.
    OcsServer *target = otherPort ? &other : &service.server;
    target->requireBasicAuth("/ocs/v1/private/", "alice", "s3cret");
    target->route("/ocs/v1/private/target", HttpResponse::ocs(OneCategory));
    QUrl location = target->url(QStringLiteral("ocs/v1/private/target"));
    if (!otherPort) {
        // Only the host is replaced; the port of the running server stays in the URL.
        location.setHost(QStringLiteral("localhost"));
    }
    service.server.route("/ocs/v1/start", HttpResponse::redirect(302, location.toEncoded()));
    QVERIFY(service.provider.saveCredentials(QStringLiteral("alice"), QStringLiteral("s3cret")));

    const JobOutcome outcome =
        runJob(new ListJob<Category>(service.platform.get(), service.request("start")));

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    // The challenge of the other origin stays unanswered, so its 401 is what the job reports.
    QCOMPARE(outcome.metadata.statusCode(), 401);
    int reached = 0;
    for (const HttpRequest &sent : target->requests()) {
        // In the host name row the target also served the start page, so requests are picked by
        // path.
        if (sent.path == "/ocs/v1/private/target") {
            ++reached;
            QVERIFY(sent.header("Authorization") != basic("alice", "s3cret"));
        }
    }
    // Without this the loop could pass by finding no request at all, for instance if the
    // redirection had not been followed.
    QVERIFY(reached > 0);
}

void BaseJobTest::challengeAnsweredFromRequestAttributes_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("serverPassword");
    QTest::addColumn<Metadata::Error>("error");

    QTest::newRow("user and password")
        << QStringLiteral("bob") << QStringLiteral("pw") << QByteArray("pw") << Metadata::Success;
    // A null password is still set as an attribute and counts as an empty one, so the challenge is
    // answered with "bob:" in Base64.
    QTest::newRow("empty password")
        << QStringLiteral("bob") << QString() << QByteArray() << Metadata::Success;
    // A refused password has to end the job with the 401 rather than lead to further attempts with
    // the same one.
    QTest::newRow("wrong password") << QStringLiteral("bob") << QStringLiteral("guess")
                                    << QByteArray("pw") << Metadata::TransportError;
    QTest::newRow("no attributes")
        << QString() << QString() << QByteArray("pw") << Metadata::TransportError;
}

void BaseJobTest::challengeAnsweredFromRequestAttributes()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QByteArray, serverPassword);
    QFETCH(Metadata::Error, error);

    service.server.requireBasicAuth("/ocs/v1/private/", "bob", serverPassword);
    service.server.route("/ocs/v1/private/item", HttpResponse::ocs(OneCategory));
    // The request is built by hand instead of by the provider, so it holds nothing but the address
    // and the attributes set below.
    QNetworkRequest plain(service.server.url(QStringLiteral("ocs/v1/private/item")));
    if (!user.isEmpty()) {
        // Job and application agree on these two slots: User + 1 holds the user name and User + 2
        // the password. Other numbers here would leave the challenge unanswered.
        plain.setAttribute(QNetworkRequest::Attribute(QNetworkRequest::User + 1), user);
        plain.setAttribute(QNetworkRequest::Attribute(QNetworkRequest::User + 2), password);
    }

    const JobOutcome outcome = runJob(new ListJob<Category>(service.platform.get(), plain));

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), error);
    if (error == Metadata::Success) {
        QCOMPARE(service.server.lastRequest().header("Authorization"),
                 basic(user.toUtf8(), password.toUtf8()));
    } else {
        QCOMPARE(outcome.metadata.statusCode(), 401);
    }
}

void BaseJobTest::httpErrorStatuses_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("404") << 404;
    QTest::newRow("500") << 500;
    QTest::newRow("403") << 403;
}

void BaseJobTest::httpErrorStatuses()
{
    QFETCH(int, status);

    // An OCS body that would read as a success: a failed reply is never parsed.
    HttpResponse answer = HttpResponse::ocs(OneCategory, 100, "must not be read");
    answer.status = status;
    answer.header("X-Trace", "abc");
    service.server.route("/ocs/v1/fails", answer);
    QList<Category> items;
    const JobOutcome outcome =
        runList(new ListJob<Category>(service.platform.get(), service.request("fails")), items);

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    QCOMPARE(outcome.metadata.statusCode(), status);
    QVERIFY(!outcome.metadata.statusString().isEmpty());
    // The body's own message would appear here if the failed reply had been parsed.
    QCOMPARE(outcome.metadata.message(), QString());
    // Headers are kept for a failed reply too, so a caller can still look at them.
    QVERIFY(hasHeader(outcome.metadata, "X-Trace", "abc"));
    QVERIFY(items.isEmpty());
}

void BaseJobTest::connectionClosedMidBody()
{
    HttpResponse answer = HttpResponse::ocs(OneCategory + OneCategory + OneCategory);
    answer.closeMidBody = true;
    service.server.route("/ocs/v1/cut", answer);
    QList<Category> items;
    const JobOutcome outcome =
        runList(new ListJob<Category>(service.platform.get(), service.request("cut")), items);

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    // The status line had arrived before the connection broke, so the HTTP status is 200 although
    // the transfer failed. A caller has to look at error(), not at this number.
    QCOMPARE(outcome.metadata.statusCode(), 200);
    QVERIFY(!outcome.metadata.statusString().isEmpty());
    // Nothing is delivered from the part that did arrive.
    QVERIFY(items.isEmpty());
}

void BaseJobTest::unreachablePort()
{
    QTcpServer probe;
    // With no port given, the system picks a free one. Closing the probe leaves a port number that
    // nothing listens on, so the connection is refused.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1/ocs/v1/").arg(port));

    const JobOutcome outcome = runJob(
        new ListJob<Category>(service.platform.get(), service.provider.createRequest(closed)));

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    // No HTTP answer came, so there is no status to report; the text of the failure is in
    // statusString().
    QCOMPARE(outcome.metadata.statusCode(), 0);
    QVERIFY(!outcome.metadata.statusString().isEmpty());
}

void BaseJobTest::silentServerTimesOut()
{
    service.server.route("/ocs/v1/silent", silence());
    QNetworkAccessManager manager;
    // The time limit belongs to the manager. The job only has to turn the ended reply into an
    // outcome.
    manager.setTransferTimeout(200);
    service.platform->setNetworkAccessManager(&manager);

    const JobOutcome outcome =
        runJob(new ListJob<Category>(service.platform.get(), service.request("silent")));

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    QCOMPARE(outcome.metadata.statusCode(), 0);
    QVERIFY(!outcome.metadata.statusString().isEmpty());
    // A request that timed out is not sent a second time.
    QCOMPARE(service.server.requestCount(), 1);
    service.platform.reset(); // before the manager it points to
}

void BaseJobTest::abortBeforeWork_data()
{
    QTest::addColumn<bool>("startFirst");
    // Whether start() is called before abort() or after it. In both cases no request may go out.
    QTest::newRow("never started") << false;
    QTest::newRow("started, work step not run yet") << true;
}

void BaseJobTest::abortBeforeWork()
{
    QFETCH(bool, startFirst);

    service.server.route("/ocs/v1/item", HttpResponse::ocs(OneCategory));
    auto *job = new ListJob<Category>(service.platform.get(), service.request("item"));
    // A job aborted this early emits no finished() signal, so its own deletion is the only sign
    // that it is done. The QPointer turns null when that happens.
    QPointer<BaseJob> guard(job);
    int finished = 0;
    connect(job, &BaseJob::finished, this, [&finished] { ++finished; });
    if (startFirst) {
        job->start();
    }
    job->abort();
    QVERIFY(job->isAborted());
    if (!startFirst) {
        job->start();
    }

    QTRY_VERIFY(guard.isNull());
    // Gives a signal or request that is still queued the chance to show itself before the zeros
    // are checked.
    QCoreApplication::processEvents();
    QCOMPARE(finished, 0);
    // The platform's count also catches a request that was handed over but did not reach the
    // server.
    QCOMPARE(service.platform->sentCount(), 0);
    QCOMPARE(service.server.requestCount(), 0);
}

void BaseJobTest::abortInFlight()
{
    service.server.route("/ocs/v1/silent", silence());
    auto *job = new ListJob<Category>(service.platform.get(), service.request("silent"));
    // The queued connection runs abort() from the event loop, after the server has finished
    // emitting the signal. The job is the context object, so nothing is called on it once it is
    // gone.
    const auto connection = connect(
        &service.server, &OcsServer::requestReceived, job, [job] { job->abort(); },
        Qt::QueuedConnection);
    // The list starts with one entry, so finding it empty afterwards proves that the job's empty
    // result was stored.
    QList<Category> items{Category()};

    const JobOutcome outcome = runList(job, items);
    disconnect(connection);

    QVERIFY(outcome.finishedOnce());
    // Unlike a job aborted before its work step, one aborted in flight does finish. Its metadata
    // stays at the initial values: Success with status code 0, not a failure.
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(outcome.metadata.statusCode(), 0);
    QVERIFY(items.isEmpty());
    QCOMPARE(service.server.requestCount(), 1);
}

void BaseJobTest::cancellationByOthersIsAFailure()
{
    service.server.route("/ocs/v1/silent", silence());
    RecordingPlatform *p = service.platform.get();
    // Here the reply is aborted behind the job's back, not through BaseJob::abort(). The job was
    // not told to stop, so it has to report the loss as a transport error.
    const auto connection = connect(
        &service.server, &OcsServer::requestReceived, this, [p] { p->replies.first()->abort(); },
        Qt::QueuedConnection);

    const JobOutcome outcome = runJob(new ListJob<Category>(p, service.request("silent")));
    disconnect(connection);

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    QVERIFY(!outcome.metadata.statusString().isEmpty());
}

void BaseJobTest::startTwiceSendsOnce()
{
    service.server.route("/ocs/v1/item", HttpResponse::ocs(OneCategory));
    auto *job = new ListJob<Category>(service.platform.get(), service.request("item"));
    // runJob() starts the job again. The work step runs later from the event loop, so both calls
    // come before anything has been sent.
    job->start();

    const JobOutcome outcome = runJob(job);

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(service.server.requestCount(), 1);
    QCOMPARE(service.platform->sentCount(), 1);
}

// Progress reaches a listener that connects only once the request is out, and the reply goes
// with the job.
void BaseJobTest::lateListenerGetsProgress()
{
    QByteArray items;
    // Each record takes 52 to 55 bytes, more than 150,000 in all, so the transfer lasts long
    // enough for a listener that connects late.
    for (int i = 0; i < 3000; ++i) {
        items += "<category><id>" + QByteArray::number(i) + "</id><name>Lanterns</name></category>";
    }
    const HttpResponse answer = slowOcsAnswer(items);
    service.server.route("/ocs/v1/slow", answer);
    auto *job = new ListJob<Category>(service.platform.get(), service.request("slow"));
    QList<std::pair<qint64, qint64>> reports;
    const auto connection = connect(
        &service.server, &OcsServer::requestReceived, job,
        [job, &reports] {
            // The listener is added only after the server has seen the request, so reports cannot
            // depend on who was connected when the job started.
            connect(job, &BaseJob::downloadProgress, job,
                    [&reports](qint64 received, qint64 total) {
                        reports.append({received, total});
                    });
        },
        Qt::QueuedConnection);

    const JobOutcome outcome = runJob(job);
    disconnect(connection);

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QVERIFY2(!reports.isEmpty(), "no progress reported");
    // The last report has to name the whole body as both received and total.
    QCOMPARE(reports.constLast(),
             std::make_pair(qint64(answer.body.size()), qint64(answer.body.size())));
    QCOMPARE(service.platform->sentCount(), 1);
    // The reply goes away through the event loop after the job has ended, so the test waits for it
    // instead of checking once.
    QTRY_VERIFY(service.platform->replies.constFirst().isNull());
}

void BaseJobTest::nullReply_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<bool>("firstRevision");
    // How many replies the recording platform gives before it returns null. 0 fails the first
    // request; 1 lets the redirection through and fails the request that follows it, which is why
    // that row expects one request at the server.
    QTest::addColumn<int>("repliesBeforeNull");
    QTest::addColumn<int>("requests");

    QTest::newRow("GET") << QByteArray("get") << false << 0 << 0;
    QTest::newRow("POST") << QByteArray("post form") << false << 0 << 0;
    QTest::newRow("redirected GET") << QByteArray("redirect") << false << 1 << 1;
    // A first-revision platform has no PUT or DELETE to send with.
    QTest::newRow("PUT, first revision") << QByteArray("put form") << true << -1 << 0;
    // The -1 has no effect in the first-revision rows, because their job runs on the other
    // platform object.
    QTest::newRow("DELETE, first revision") << QByteArray("delete") << true << -1 << 0;
}

void BaseJobTest::nullReply()
{
    QFETCH(QByteArray, verb);
    QFETCH(bool, firstRevision);
    QFETCH(int, repliesBeforeNull);
    QFETCH(int, requests);

    service.server.route("/ocs/v1/item", HttpResponse::ocs(OneCategory));
    service.server.route("/ocs/v1/redirect", HttpResponse::redirect(302, "item"));
    FirstRevisionPlatform first;
    service.platform->repliesBeforeNull = repliesBeforeNull;
    // The two platforms are different classes, so both sides are cast to the common base to give
    // the conditional expression one type.
    PlatformDependent *p = firstRevision ? static_cast<PlatformDependent *>(&first)
                                         : static_cast<PlatformDependent *>(service.platform.get());
    // The "redirect" verb changes only the address; the job made for it below is the same list job
    // as for "get".
    const QNetworkRequest req = service.request(verb == "redirect" ? "redirect" : "item");
    BaseJob *job = nullptr;
    if (verb == "put form") {
        job = new PutJob(p, req, formFields());
    } else if (verb == "delete") {
        job = new ItemDeleteJob<Category>(p, req);
    } else if (verb == "post form") {
        job = new PostJob(p, req, formFields());
    } else {
        job = new ListJob<Category>(p, req);
    }

    const JobOutcome outcome = runJob(job);

    QVERIFY(outcome.finishedOnce());
    // A missing reply has to end the job with an error. Without an end of its own the job would
    // wait for a signal that no reply can send.
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    QCOMPARE(service.server.requestCount(), requests);
}

void BaseJobTest::waitsForThePlatform()
{
    service.server.route("/ocs/v1/item", HttpResponse::ocs(OneCategory));
    service.platform->ready = false;
    auto *job = new ListJob<Category>(service.platform.get(), service.request("item"));
    QPointer<BaseJob> guard(job);
    int finished = 0;
    connect(job, &BaseJob::finished, this, [&finished] { ++finished; });
    job->start();

    // The first query shows that the work step has run and found the platform not ready. Checking
    // for zero requests earlier would prove nothing.
    QTRY_VERIFY(service.platform->readyQueries > 0);
    QCoreApplication::processEvents();
    QCOMPARE(service.platform->sentCount(), 0);

    // A readyChanged() that still finds the platform not ready sends nothing either.
    const int queries = service.platform->readyQueries;
    Q_EMIT service.platform->readyChanged();
    // The job reacts inside the emit itself, so the count is checked without a wait: one signal,
    // one more query.
    QCOMPARE(service.platform->readyQueries, queries + 1);
    QCOMPARE(service.platform->sentCount(), 0);

    service.platform->ready = true;
    Q_EMIT service.platform->readyChanged();
    // The second signal arrives when the job has already sent its request and must not make it
    // send another.
    Q_EMIT service.platform->readyChanged();
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(finished, 1);
    QCOMPARE(service.platform->sentCount(), 1);
    QCOMPARE(service.server.requestCount(), 1);
}

void BaseJobTest::lateReadyChangedNeverResends()
{
    HttpResponse slow = HttpResponse::ocs(OneCategory);
    // The delay keeps the reply pending while the extra signals arrive, so they meet a job that is
    // still running.
    slow.delayMs = 200;
    service.server.route("/ocs/v1/slow", slow);
    service.platform->ready = false;
    auto *job = new ListJob<Category>(service.platform.get(), service.request("slow"));
    RecordingPlatform *p = service.platform.get();
    // Once the request is out, the job is still connected to readyChanged(): say it again.
    const auto connection = connect(
        &service.server, &OcsServer::requestReceived, this,
        [p] {
            Q_EMIT p->readyChanged();
            Q_EMIT p->readyChanged();
        },
        Qt::QueuedConnection);
    // The timer fires from the event loop that runJob() spins, which lets the platform become
    // ready while the job is being run.
    QTimer::singleShot(0, this, [p] {
        p->ready = true;
        Q_EMIT p->readyChanged();
    });

    const JobOutcome outcome = runJob(job);
    disconnect(connection);

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(service.platform->sentCount(), 1);
    QCOMPARE(service.server.requestCount(), 1);
}

void BaseJobTest::zeroByteEndsTheBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("warning");

    const QByteArray head = "<ocs><meta><statuscode>100</statuscode></meta><data>";
    const QByteArray tail = "</data></ocs>";
    QTest::newRow("after the document")
        << QByteArray(head + OneCategory + tail + '\0' + "<trailing>garbage") << 1 << false;
    // The second record lies behind the zero, so one of the two is delivered, along with a warning
    // about the broken document.
    QTest::newRow("inside the data")
        << QByteArray(head + OneCategory + '\0' + OneCategory + tail) << 1 << true;
    QTest::newRow("after the data, in the root")
        << QByteArray(head + OneCategory + "</data>" + '\0' + "</ocs>") << 1 << true;
    QTest::newRow("first byte") << QByteArray('\0' + head + OneCategory + tail) << 0 << true;
}

void BaseJobTest::zeroByteEndsTheBody()
{
    QFETCH(QByteArray, body);
    QFETCH(int, records);
    QFETCH(bool, warning);

    service.server.route("/ocs/v1/zero", HttpResponse::text(200, body, "text/xml"));
    if (warning) {
        // ignoreMessage() does more than allow the warning: the test fails if no matching message
        // appears.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^parseList\\(\\):: XML Error: ")));
    }
    QList<Category> items;
    const JobOutcome outcome =
        runList(new ListJob<Category>(service.platform.get(), service.request("zero")), items);

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(items.size(), records);
    // A body that ends inside the data section is cut; one that ends after it lacks only the
    // root's end tag.
    const bool whole = records > 0 && body.indexOf('\0') > body.indexOf("</data>");
    QCOMPARE(outcome.metadata.error(), whole ? Metadata::Success : Metadata::StatusError);
}

void BaseJobTest::statusRules_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Metadata::Error>("error");
    QTest::addColumn<int>("statusCode");
    QTest::addColumn<bool>("warning");

    // The envelope always carries "ok" and one record, so the numeric code alone decides the
    // outcome of the rows built with it.
    const auto envelope = [](const QByteArray &code) -> QByteArray {
        return "<ocs><meta><status>ok</status><statuscode>" + code + "</statuscode></meta><data>" +
               OneCategory + "</data></ocs>";
    };
    QTest::newRow("100") << envelope("100") << Metadata::Success << 100 << false;
    QTest::newRow("101") << envelope("101") << Metadata::StatusError << 101 << false;
    QTest::newRow("102") << envelope("102") << Metadata::StatusError << 102 << false;
    QTest::newRow("199") << envelope("199") << Metadata::StatusError << 199 << false;
    // Only 100 is a success; 200 is an error here, however familiar it is from HTTP.
    QTest::newRow("200") << envelope("200") << Metadata::StatusError << 200 << false;
    QTest::newRow("99") << envelope("99") << Metadata::StatusError << 99 << false;
    QTest::newRow("not a number") << envelope("abc") << Metadata::StatusError << 0 << false;
    // The value is 2^32 + 100. Cut to 32 bits it would become 100 and pass for a success; it has
    // to read as 0.
    QTest::newRow("overflows") << envelope("4294967396") << Metadata::StatusError << 0 << false;
    QTest::newRow("no meta") << QByteArray("<ocs><data>" + OneCategory + "</data></ocs>")
                             << Metadata::StatusError << 0 << false;
    // The status may come after the data, so the outcome can be settled only when the whole answer
    // has been read.
    QTest::newRow("meta after data")
        << QByteArray("<ocs><data>" + OneCategory +
                      "</data><meta><statuscode>100</statuscode></meta></ocs>")
        << Metadata::Success << 100 << false;
    // This page is well-formed XML, so there is no warning; it fails only because it holds no
    // status.
    QTest::newRow("HTML page") << QByteArray(
                                      "<!DOCTYPE html><html><head><title>Welcome</title></head>"
                                      "<body><p>nothing here</p></body></html>")
                               << Metadata::StatusError << 0 << false;
    // The br element is never closed, so the end tag of the body does not match and the reader
    // stops with an error.
    QTest::newRow("HTML that is not XML")
        << QByteArray("<html><body>a<br>b</body></html>") << Metadata::StatusError << 0 << true;
    QTest::newRow("plain text") << QByteArray("Service unavailable") << Metadata::StatusError << 0
                                << true;
    // The code 100 was read before the cut and is still reported, but the broken data makes the
    // outcome an error.
    QTest::newRow("truncated after meta")
        << QByteArray("<ocs><meta><statuscode>100</statuscode></meta><data><category><id>1")
        << Metadata::StatusError << 100 << true;
}

void BaseJobTest::statusRules()
{
    QFETCH(QByteArray, body);
    QFETCH(Metadata::Error, error);
    QFETCH(int, statusCode);
    QFETCH(bool, warning);

    // The rows are served as HTML, XML answers included, so the job has to judge an answer by its
    // content and not by its declared type.
    service.server.route("/ocs/v1/answer", HttpResponse::text(200, body, "text/html"));
    if (warning) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^parseList\\(\\):: XML Error: ")));
    }

    const JobOutcome outcome =
        runJob(new ListJob<Category>(service.platform.get(), service.request("answer")));

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), error);
    QCOMPARE(outcome.metadata.statusCode(), statusCode);
}

void BaseJobTest::metadataBeforeFinish()
{
    auto *job = new ListJob<Category>(service.platform.get(), service.request("item"));
    Metadata metadata = job->metadata();
    // Success is also the state before any answer, so it says something only after finished().
    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(metadata.statusCode(), 0);
    QCOMPARE(metadata.totalItems(), 1);
    QCOMPARE(metadata.itemsPerPage(), 1);
    QCOMPARE(metadata.statusString(), QString());
    QVERIFY(metadata.headers().isEmpty());
    QVERIFY(!job->isAborted());
    // The job was never started, so it does not delete itself and the test has to.
    delete job;
}

void BaseJobTest::passwordNeverInDebugOutput()
{
    const QString password = QStringLiteral("pw-7c1e9");
    DebugCapture messages;
    service.server.requireBasicAuth("/ocs/v1/private/", "alice", password.toUtf8());
    service.server.route("/ocs/v1/start", HttpResponse::redirect(302, "private/target"));
    // The person element is left open, so the data end tag does not match and the parser warns
    // with a text that shows the document. This is what puts the password within reach of the
    // output.
    service.server.route("/ocs/v1/private/target",
                         HttpResponse::text(200,
                                            "<ocs><meta><statuscode>100</statuscode></meta><data>"
                                            "<person><login>alice</login><password>" +
                                                password.toUtf8() + "</password></data></ocs>",
                                            "text/xml"));
    QVERIFY(service.provider.saveCredentials(QStringLiteral("alice"), password));

    QVERIFY(runJob(new ListJob<Category>(service.platform.get(), service.request("start")))
                .finishedOnce());
    // This address has no route, so the job fails and writes its error line, another place where a
    // request is described.
    QVERIFY(runJob(new ListJob<Category>(service.platform.get(), service.request("missing")))
                .finishedOnce());
    QVERIFY(
        runJob(new PostJob(service.platform.get(), service.request("private/target"), formFields()))
            .finishedOnce());

    // These checks come first because the absence of the password means something only if the
    // lines that could have shown it were really written.
    QVERIFY(messages.traced(QStringLiteral("creating list job:")));
    QVERIFY(messages.traced(QStringLiteral("executing Get request for")));
    QVERIFY(messages.traced(QStringLiteral("resolving relative URL redirection to")));
    QVERIFY(messages.traced(QStringLiteral("error found")));
    QVERIFY(messages.anyContains(QStringLiteral("parseList():: XML Error: ")));
    QVERIFY(!messages.anyContains(password));
    // The Base64 form gives the password away as well, so it is searched for separately.
    QVERIFY(!messages.anyContains(QString::fromLatin1(basic("alice", password.toUtf8()))));
}

// A QCoreApplication is enough here: sockets and timers need its event loop, but nothing is shown
// on a screen.
QTEST_GUILESS_MAIN(BaseJobTest)
#include "tst_basejob.moc"
