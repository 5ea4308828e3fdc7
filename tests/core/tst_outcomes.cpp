// How a request ends, as real OCS servers answer: the status codes of each call, the older answer
// form, refused and missing credentials, changing users, redirections that leave HTTP, base URLs
// without a final slash, list totals, empty ids, the shared categories request and answers cut
// short. Every case on the wire against the local OCS server.

#include "jobfixture.h"
#include "sameplace.h"
#include "strictsuite.h"
#include "wirefixture.h"
#include <Sorvane/category.h>
#include <Sorvane/comment.h>
#include <Sorvane/config.h>
#include <Sorvane/content.h>
#include <Sorvane/downloaditem.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/itempostjob.h>
#include <Sorvane/knowledgebaseentry.h>
#include <Sorvane/listjob.h>
#include <Sorvane/postjob.h>

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

// Tests count on three records here, and cutAnswers_data() searches for the word "three" to find
// the place of its cut.
const QByteArray ThreeCategories = "<category><id>1</id><name>one</name></category>"
                                   "<category><id>2</id><name>two</name></category>"
                                   "<category><id>3</id><name>three</name></category>";

// The three shapes of request whose answers are read: a list, one record and a plain write.
enum class Shape { List, Item, Write };

// What a test needs to know after the job is done. records is filled by the callback of a list or
// an item; for a write it stays 0.
struct Outcome
{
    JobOutcome job;
    int records = 0;
};

// Runs the operation of that shape on the service's provider.
Outcome runShape(LocalService &service, Shape shape)
{
    Outcome outcome;
    switch (shape) {
    case Shape::List:
        outcome.job =
            runJob(service.provider.requestCategories(), [&outcome](ListJob<Category> *job) {
                // Counted while the job is at hand, since the outcome that runJob() returns holds
                // no records. The assignment around this call writes outcome.job alone, so the
                // count set here survives it.
                outcome.records = int(job->itemList().size());
            });
        break;
    case Shape::Item:
        outcome.job = runJob(service.provider.requestContent(QStringLiteral("7")),
                             [&outcome](ItemJob<Content> *job) {
                                 // An item counts as read when it has an id: 1 with one, 0
                                 // without.
                                 outcome.records = job->result().id().isEmpty() ? 0 : 1;
                             });
        break;
    case Shape::Write:
        outcome.job = runJob(service.provider.voteForContent(QStringLiteral("7"), 80));
        break;
    }
    return outcome;
}

// These paths have to match the operations in runShape(), down to the id 7. A route under any
// other path would leave the request without the answer the test prepared.
QByteArray shapePath(Shape shape)
{
    switch (shape) {
    case Shape::List:
        return "/ocs/v1/content/categories";
    case Shape::Item:
        return "/ocs/v1/content/data/7";
    case Shape::Write:
        return "/ocs/v1/content/vote/7";
    }
    return {};
}

// The write gets the list's data as mere filling, as no records are read from its answer.
QByteArray shapeData(Shape shape)
{
    return shape == Shape::Item ? QByteArray("<content><id>7</id><name>Tern</name></content>")
                                : ThreeCategories;
}

const char *shapeName(Shape shape)
{
    return shape == Shape::List ? "list" : shape == Shape::Item ? "item" : "write";
}

bool hasHeader(const Metadata &metadata, const QByteArray &name)
{
    // Names are compared without regard to case, as HTTP header names are. A header with an empty
    // value does not count, and the search goes on to the next one.
    for (const auto &[key, value] : metadata.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0 && !value.isEmpty()) {
            return true;
        }
    }
    return false;
}

// Answers requests with Basic credentials of any of the users, 401 otherwise.
LocalOcs::Handler guarded(const QList<QByteArray> &users, const QByteArray &data)
{
    // Both arguments are captured by value, because the server calls this handler long after
    // guarded() has returned.
    return [users, data](const HttpRequest &request) {
        const QByteArray header = request.header("Authorization");
        // mid(6) skips the six characters of "Basic ". What follows is user:password in Base64, so
        // each entry of users has to be such a whole pair.
        if (header.startsWith("Basic ") && users.contains(QByteArray::fromBase64(header.mid(6)))) {
            return HttpResponse::ocs(data);
        }
        HttpResponse refused = HttpResponse::text(401, QByteArray());
        // HTTP asks for this header in a 401 answer: it names the scheme the client may answer
        // with.
        refused.header("WWW-Authenticate", "Basic realm=\"OCS\"");
        return refused;
    };
}

// This text and the next are compared word for word with the job's status string in
// refusedCredentials().
const QString NoCredentialsText =
    QStringLiteral("Authentication required: no credentials to answer the server with");
const QString RefusedText =
    QStringLiteral("Authentication failed: the server refused the credentials");

} // namespace

// Lets Shape travel in a QVariant, as addColumn() and QFETCH need. The macro has to stand outside
// any namespace and after the full definition of Shape.
Q_DECLARE_METATYPE(Shape)

class OutcomesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    // Qt Test calls this after each row, also when the row has failed.
    void cleanup() { service.release(); }

    void statusCodes_data();
    void statusCodes();
    void olderAnswerForm_data();
    void olderAnswerForm();
    void refusedCredentials_data();
    void refusedCredentials();
    void oneChallengePerPair_data();
    void oneChallengePerPair();
    void loginsEndWithTheirManager();
    void changingUser_data();
    void changingUser();
    void redirectionsLeavingHttp_data();
    void redirectionsLeavingHttp();
    void redirectionCap();
    void baseUrlWithoutSlash_data();
    void baseUrlWithoutSlash();
    void totalItems_data();
    void totalItems();
    void emptyIds_data();
    void emptyIds();
    void sharedCategoriesSurviveAnAbort();
    void cutAnswers_data();
    void cutAnswers();
    void foreignAnswers_data();
    void foreignAnswers();
    void cutByTheNestingBound();
    void recordThatIsTheDataSection_data();
    void recordThatIsTheDataSection();

private:
    // One service for the whole suite: initTestCase() makes it listen once, init() resets it
    // before each row and cleanup() releases it afterwards.
    LocalService service;
};

void OutcomesTest::initTestCase()
{
    // Set once, before any request is made; baseUrlWithoutSlash() compares the User-Agent header
    // it receives with userAgent().
    QCoreApplication::setApplicationName(QStringLiteral("OutcomeTests"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.1"));
    QVERIFY(service.listen());
}

void OutcomesTest::init()
{
    Sorvane::Test::failOnUnexpectedWarnings();
    // The tests put routes, pairs and even other providers into the shared service, so each row
    // has to begin with it reset.
    service.reset();
}

void OutcomesTest::statusCodes_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<int>("code");
    QTest::addColumn<Metadata::Error>("error");

    for (const Shape shape : {Shape::List, Shape::Item, Shape::Write}) {
        // Names the rows after shape and code, such as "list 101". Seven codes for each of three
        // shapes make 21 rows.
        const auto row = [shape](int code, Metadata::Error error) {
            QTest::addRow("%s %d", shapeName(shape), code) << shape << code << error;
        };
        row(100, Metadata::Success);
        // Servers number the failures of each call from 101 upwards.
        row(101, Metadata::StatusError);
        row(102, Metadata::StatusError);
        row(103, Metadata::StatusError);
        row(199, Metadata::StatusError);
        // 200 means success as an HTTP status, but as the status code inside the document it is a
        // failure like the others.
        row(200, Metadata::StatusError);
        row(999, Metadata::StatusError);
    }
}

void OutcomesTest::statusCodes()
{
    QFETCH(Shape, shape);
    QFETCH(int, code);
    QFETCH(Metadata::Error, error);

    service.server.route(shapePath(shape), HttpResponse::ocs(shapeData(shape), code, "told so"));
    const Outcome outcome = runShape(service, shape);

    QVERIFY(outcome.job.finishedOnce());
    QCOMPARE(outcome.job.metadata.error(), error);
    QCOMPARE(outcome.job.metadata.statusCode(), code);
    // The status text goes with the code: ok for 100 and failed in all the other rows. The message
    // is passed on in either case.
    QCOMPARE(outcome.job.metadata.statusString(),
             code == 100 ? QStringLiteral("ok") : QStringLiteral("failed"));
    QCOMPARE(outcome.job.metadata.message(), QStringLiteral("told so"));
    // The records of a refusal are kept, whatever they are worth.
    if (shape != Shape::Write) {
        // Three categories or one content item, for the failing codes just as for 100. A write has
        // no records to count.
        QCOMPARE(outcome.records, shape == Shape::List ? 3 : 1);
    }
}

void OutcomesTest::olderAnswerForm_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Metadata::Error>("error");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message");

    for (const Shape shape : {Shape::List, Shape::Item, Shape::Write}) {
        // The older form has no meta section: the status stands directly below the root. Since it
        // brings no status code, the code stays 0 even when the status is ok.
        QTest::addRow("%s ok", shapeName(shape))
            << shape
            << QByteArray("<?xml version=\"1.0\"?><ocs><status>ok</status><message>"
                          "</message></ocs>")
            << Metadata::Success << QStringLiteral("ok") << QString();
        QTest::addRow("%s failed", shapeName(shape))
            << shape << QByteArray("<ocs><status>failed</status><message>not yours</message></ocs>")
            << Metadata::StatusError << QStringLiteral("failed") << QStringLiteral("not yours");
        // Without a status in either place the job fails. The lone message is not taken over: both
        // texts are expected to be empty.
        QTest::addRow("%s neither form", shapeName(shape))
            << shape << QByteArray("<ocs><message>hello</message><data/></ocs>")
            << Metadata::StatusError << QString() << QString();
        // A status below the root's children is no top-level status.
        QTest::addRow("%s status deeper down", shapeName(shape))
            << shape << QByteArray("<ocs><x><status>ok</status></x></ocs>") << Metadata::StatusError
            << QString() << QString();
        // With a meta section, its status code decides.
        QTest::addRow("%s meta wins", shapeName(shape))
            << shape
            << QByteArray("<ocs><status>ok</status><meta><status>failed</status><statuscode>102"
                          "</statuscode></meta></ocs>")
            << Metadata::StatusError << QStringLiteral("failed") << QString();
    }
}

void OutcomesTest::olderAnswerForm()
{
    QFETCH(Shape, shape);
    QFETCH(QByteArray, body);
    QFETCH(Metadata::Error, error);
    QFETCH(QString, status);
    QFETCH(QString, message);

    service.server.route(shapePath(shape), HttpResponse::text(200, body, "text/xml"));
    const Outcome outcome = runShape(service, shape);

    QVERIFY(outcome.job.finishedOnce());
    QCOMPARE(outcome.job.metadata.error(), error);
    // 102 occurs in the "meta wins" bodies alone, which spares a column of its own. In the other
    // rows no status code was sent and 0 is expected.
    QCOMPARE(outcome.job.metadata.statusCode(), body.contains("102") ? 102 : 0);
    QCOMPARE(outcome.job.metadata.statusString(), status);
    QCOMPARE(outcome.job.metadata.message(), message);
}

void OutcomesTest::refusedCredentials_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<QString>("password"); // null: the provider has no credentials
    QTest::addColumn<QString>("text");
    // One entry in each row: a refused request goes out once and is not tried again, with or
    // without a pair.
    QTest::addColumn<QList<QByteArray>>("sent");

    for (const Shape shape : {Shape::List, Shape::Write}) {
        QTest::addRow("%s, no credentials", shapeName(shape))
            << shape << QString() << NoCredentialsText << QList<QByteArray>{"-"};
        QTest::addRow("%s, wrong password", shapeName(shape))
            << shape << QStringLiteral("guess") << RefusedText << QList<QByteArray>{"alice:guess"};
    }
}

void OutcomesTest::refusedCredentials()
{
    QFETCH(Shape, shape);
    QFETCH(QString, password);
    QFETCH(QString, text);
    QFETCH(QList<QByteArray>, sent);

    service.server.requireBasicAuth("/ocs/v1/", "alice", "wonder");
    service.server.route(shapePath(shape), HttpResponse::ocs(shapeData(shape)));
    // With a null password no pair is saved, so the request goes out bare and "-" is what the
    // server records.
    if (!password.isNull()) {
        QVERIFY(service.provider.saveCredentials(QStringLiteral("alice"), password));
    }
    const Outcome outcome = runShape(service, shape);

    QVERIFY(outcome.job.finishedOnce());
    QCOMPARE(outcome.job.metadata.error(), Metadata::TransportError);
    // This is the HTTP status, not a code from a document. Together with TransportError it tells a
    // refused request from an OCS failure.
    QCOMPARE(outcome.job.metadata.statusCode(), 401);
    QCOMPARE(outcome.job.metadata.statusString(), text);
    // The headers of the refusal have to reach the caller too, so that an application can see what
    // the server asked for.
    QVERIFY(hasHeader(outcome.job.metadata, "WWW-Authenticate"));
    QCOMPARE(credentialsSent(service.server), sent);
}

void OutcomesTest::oneChallengePerPair_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<Metadata::Error>("error");
    QTest::addColumn<QList<QByteArray>>("sent");

    // The single entry matters in both rows: a bare request that waits for a challenge first would
    // put a "-" before the pair.
    QTest::newRow("accepted") << QStringLiteral("wonder") << Metadata::Success
                              << QList<QByteArray>{"alice:wonder"};
    QTest::newRow("refused") << QStringLiteral("wrong") << Metadata::TransportError
                             << QList<QByteArray>{"alice:wrong"};
}

// A job without credentials of its own lives while another job of the thread, with credentials,
// runs: the pair goes with the first request, once.
void OutcomesTest::oneChallengePerPair()
{
    QFETCH(QString, password);
    QFETCH(Metadata::Error, error);
    QFETCH(QList<QByteArray>, sent);

    service.server.requireBasicAuth("/ocs/v1/", "alice", "wonder");
    service.server.route("/ocs/v1/content/categories", HttpResponse::ocs(ThreeCategories));
    // Made before the credentials: its request carries none.
    BaseJob *bare = service.provider.requestLicenses();
    // Saved between the making of the two jobs, so that just the second one has the pair.
    QVERIFY(service.provider.saveCredentials(QStringLiteral("alice"), password));
    ListJob<Category> *job = service.provider.requestCategories();
    // Aborted after the other job was made, so both have existed at the same time. Its request
    // must not turn up in the list, which has room for the one with the pair.
    bare->abort();
    const JobOutcome outcome = runJob(job);

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), error);
    QCOMPARE(credentialsSent(service.server), sent);
}

// A manager made after another one ended may get its address: it has none of the old one's
// logins, and the job's request goes with its own pair alone.
void OutcomesTest::loginsEndWithTheirManager()
{
    service.server.requireBasicAuth("/ocs/v1/", "alice", "wonder");
    service.server.route("/ocs/v1/content/categories", HttpResponse::ocs(ThreeCategories));
    // Both managers in one place: the second one has the first one's address for certain.
    SamePlace<sizeof(QNetworkAccessManager)> place;
    // The platform gets its manager before the job is asked for, so the request goes through this
    // very object.
    service.platform->inner.setNetworkAccessManager(place.make<QNetworkAccessManager>());
    QVERIFY(service.provider.saveCredentials(QStringLiteral("alice"), QStringLiteral("wonder")));
    // This run has to succeed: only then has the first manager used a login that could wrongly
    // live on under its address.
    QCOMPARE(runJob(service.provider.requestCategories()).metadata.error(), Metadata::Success);
    // Ends the first manager before the second one is made in the same storage.
    place.end();

    service.platform->inner.setNetworkAccessManager(place.make<QNetworkAccessManager>());
    // Drops the first run's request, so that the list at the end shows the second run alone.
    service.server.clearRequests();
    // The same user with another password: if the earlier login were still in use, the job would
    // succeed or the list would show the old pair.
    QVERIFY(service.provider.saveCredentials(QStringLiteral("alice"), QStringLiteral("wrong")));
    const JobOutcome outcome = runJob(service.provider.requestCategories());
    // The outcome has been copied out by now. The comparisons follow the end of the manager,
    // because a failing one returns from the function at once.
    place.end();

    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    QCOMPARE(credentialsSent(service.server), QList<QByteArray>{"alice:wrong"});
}

void OutcomesTest::changingUser_data()
{
    QTest::addColumn<bool>("newProvider");
    QTest::newRow("saveCredentials on one provider") << false;
    QTest::newRow("a provider built with the other pair") << true;
}

void OutcomesTest::changingUser()
{
    QFETCH(bool, newProvider);

    // Both users are welcome throughout, so a request with the wrong one of them would succeed as
    // well. That is why each step looks at the pair sent and not just at the result.
    service.server.routePrefix("/ocs/v1/", guarded({"alice:a1", "bob:b2"}, {}));
    QVERIFY(service.provider.saveCredentials(QStringLiteral("alice"), QStringLiteral("a1")));
    QCOMPARE(runShape(service, Shape::Write).job.metadata.error(), Metadata::Success);
    // The requests are not cleared between the first two writes, hence the last entry. The second
    // write with the same pair shows that the first did not use it up.
    QCOMPARE(credentialsSent(service.server).constLast(), QByteArray("alice:a1"));
    QCOMPARE(runShape(service, Shape::Write).job.metadata.error(), Metadata::Success);
    QCOMPARE(credentialsSent(service.server).constLast(), QByteArray("alice:a1"));

    if (newProvider) {
        // A new provider takes its pair from the platform's store, so the pair has to be there,
        // under the same base URL, before the provider is built.
        service.platform->inner.saveCredentials(service.provider.baseUrl(), QStringLiteral("bob"),
                                                QStringLiteral("b2"));
        service.provider = localProvider(service.platform.get(), service.provider.baseUrl());
    } else {
        QVERIFY(service.provider.saveCredentials(QStringLiteral("bob"), QStringLiteral("b2")));
    }
    // Cleared after the change of user, so that exactly one request may follow. A first try with
    // the old pair would show as an extra entry.
    service.server.clearRequests();
    QCOMPARE(runShape(service, Shape::Write).job.metadata.error(), Metadata::Success);
    QCOMPARE(credentialsSent(service.server), QList<QByteArray>{"bob:b2"});

    // And back: the first user's pair goes out again.
    QVERIFY(service.provider.saveCredentials(QStringLiteral("alice"), QStringLiteral("a1")));
    service.server.clearRequests();
    QCOMPARE(runShape(service, Shape::Write).job.metadata.error(), Metadata::Success);
    QCOMPARE(credentialsSent(service.server), QList<QByteArray>{"alice:a1"});
}

void OutcomesTest::redirectionsLeavingHttp_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("scheme");

    QTest::newRow("302 to file:") << 302 << QStringLiteral("file");
    QTest::newRow("301 to file:") << 301 << QStringLiteral("file");
    QTest::newRow("307 to ftp:") << 307 << QStringLiteral("ftp");
    QTest::newRow("303 to data:") << 303 << QStringLiteral("data");
}

void OutcomesTest::redirectionsLeavingHttp()
{
    QFETCH(int, status);
    QFETCH(QString, scheme);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A complete, successful answer waits behind the file: and data: targets. If the job followed
    // them it would end well with three records, so the failure and the 0 records below prove that
    // it did not.
    const QByteArray local =
        "<ocs><meta><statuscode>100</statuscode></meta><data>" + ThreeCategories + "</data></ocs>";
    QFile file(dir.filePath(QStringLiteral("answer.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(local);
    // Closed here, so that the content is on disk before the job runs.
    file.close();
    QByteArray target;
    if (scheme == QLatin1String("file")) {
        target = QUrl::fromLocalFile(file.fileName()).toEncoded();
    } else if (scheme == QLatin1String("ftp")) {
        target = "ftp://127.0.0.1:1/answer.xml";
    } else {
        // The whole answer travels inside the URL. Base64 keeps its markup out of the Location
        // header.
        target = "data:text/xml;base64," + local.toBase64();
    }
    service.server.route("/ocs/v1/content/categories", HttpResponse::redirect(status, target));

    const Outcome outcome = runShape(service, Shape::List);

    QVERIFY(outcome.job.finishedOnce());
    QCOMPARE(outcome.job.metadata.error(), Metadata::TransportError);
    // The code is the HTTP status of the redirection itself, since nothing was read beyond it.
    QCOMPARE(outcome.job.metadata.statusCode(), status);
    // For the first row this reads "Redirection to a file: URL not followed".
    QCOMPARE(outcome.job.metadata.statusString(),
             QStringLiteral("Redirection to a %1: URL not followed").arg(scheme));
    QCOMPARE(outcome.records, 0);
    QCOMPARE(service.server.requestCount(), 1);
}

void OutcomesTest::redirectionCap()
{
    // The relative target resolves against the request's own path to that same path again, so the
    // route redirects to itself without end and only the job's limit stops it.
    service.server.route("/ocs/v1/content/categories", HttpResponse::redirect(302, "categories"));
    const Outcome outcome = runShape(service, Shape::List);

    QVERIFY(outcome.job.finishedOnce());
    QCOMPARE(outcome.job.metadata.error(), Metadata::TransportError);
    // The status of the last redirection received. The limit shows in the text below; the number
    // of requests is not compared.
    QCOMPARE(outcome.job.metadata.statusCode(), 302);
    QCOMPARE(outcome.job.metadata.statusString(),
             QStringLiteral("Too many redirections: gave up after 50"));
}

void OutcomesTest::baseUrlWithoutSlash_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");

    // Each operation takes its provider as an argument, since the provider with the row's base URL
    // is not made until the test runs.
    const Operation categories = [](Provider &p) { return p.requestCategories(); };
    const Operation vote = [](Provider &p) { return p.voteForContent(QStringLiteral("3"), 10); };
    const Operation upload = [](Provider &p) {
        return p.deletePreviewImage(QStringLiteral("3"), QStringLiteral("1"));
    };
    QTest::newRow("host only") << QString() << categories << QByteArray("GET")
                               << QByteArray("/content/categories");
    // Plain URL resolution replaces the last segment of a base without a final slash, and v1 would
    // be lost. The expected path keeps it.
    QTest::newRow("path") << QStringLiteral("v1") << categories << QByteArray("GET")
                          << QByteArray("/v1/content/categories");
    QTest::newRow("deeper path") << QStringLiteral("ocs/v1") << vote << QByteArray("POST")
                                 << QByteArray("/ocs/v1/content/vote/3");
    QTest::newRow("multipart") << QStringLiteral("ocs/v1") << upload << QByteArray("POST")
                               << QByteArray("/ocs/v1/content/deletepreview/3/1");
    // The counterpart of the "path" row: with the slash already there, the path comes out the
    // same, without a double slash.
    QTest::newRow("with slash") << QStringLiteral("v1/") << categories << QByteArray("GET")
                                << QByteArray("/v1/content/categories");
}

void OutcomesTest::baseUrlWithoutSlash()
{
    QFETCH(QString, base);
    QFETCH(Operation, operation);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);

    QUrl url = service.server.baseUrl();
    // Sets the path with its leading slash, and without a final one unless the row has it. For an
    // empty base this leaves "/", which is not what the "host only" row is about.
    url.setPath(QLatin1Char('/') + base);
    if (base.isEmpty()) {
        // Built from text, so that the URL has no path at all, not even a slash.
        url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(service.server.port()));
    }
    Provider provider = localProvider(service.platform.get(), url);
    // The provider has to give the URL back as it was set. A slash it needs for its requests must
    // not show here.
    QCOMPARE(provider.baseUrl(), url);
    const HttpRequest request = send(service, operation(provider));
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, path);
    QCOMPARE(request.header("User-Agent"), userAgent());
}

void OutcomesTest::totalItems_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("total");

    // Left open on purpose: each row either closes the section at once or adds its totalitems
    // first.
    const QByteArray meta = "<meta><status>ok</status><statuscode>100</statuscode>";
    QTest::newRow("three, no totalitems")
        << QByteArray("<ocs>" + meta + "</meta><data>" + ThreeCategories + "</data></ocs>") << 3;
    QTest::newRow("empty, no totalitems")
        << QByteArray("<ocs>" + meta + "</meta><data></data></ocs>") << 0;
    // Without a data section the total is 0 and not the default of 1 that the test checks before
    // the answer.
    QTest::newRow("no data section") << QByteArray("<ocs>" + meta + "</meta></ocs>") << 0;
    // The server's number wins over the count of records: 40 in all, three of them in this answer.
    QTest::newRow("totalitems given")
        << QByteArray("<ocs>" + meta + "<totalitems>40</totalitems></meta><data>" +
                      ThreeCategories + "</data></ocs>")
        << 40;
    // 1 is also the default before an answer. Code that took a total of 1 to mean "not given"
    // would count the records and report 3.
    QTest::newRow("totalitems of one")
        << QByteArray("<ocs>" + meta + "<totalitems>1</totalitems></meta><data>" + ThreeCategories +
                      "</data></ocs>")
        << 1;
    // There is no meta section that could hold a total, so the three records are counted.
    QTest::newRow("older form") << QByteArray("<ocs><status>ok</status><data>" + ThreeCategories +
                                              "</data></ocs>")
                                << 3;
}

void OutcomesTest::totalItems()
{
    QFETCH(QByteArray, body);
    QFETCH(int, total);

    service.server.route("/ocs/v1/content/categories", HttpResponse::text(200, body, "text/xml"));
    // The job is kept in a variable, as its totals are looked at once before it runs.
    ListJob<Category> *job = service.provider.requestCategories();
    // Before an answer the totals keep their defaults.
    QCOMPARE(job->metadata().totalItems(), 1);
    const JobOutcome outcome = runJob(job);

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(outcome.metadata.totalItems(), total);
}

void OutcomesTest::emptyIds_data()
{
    QTest::addColumn<Operation>("operation");

    const QString none;
    const QString id = QStringLiteral("5");
    QTest::newRow("requestContent")
        << Operation([=](Provider &p) { return p.requestContent(none); });
    QTest::newRow("voteForContent")
        << Operation([=](Provider &p) { return p.voteForContent(none, 1); });
    QTest::newRow("deleteContent") << Operation([=](Provider &p) { return p.deleteContent(none); });
    QTest::newRow("editContent") << Operation(
        [=](Provider &p) { return p.editContent(Category(), none, Content()); });
    // downloadLink() takes two ids. This row and the next leave out one at a time, so a check of
    // just one of them would not be enough.
    QTest::newRow("downloadLink, no content")
        << Operation([=](Provider &p) { return p.downloadLink(none, id); });
    QTest::newRow("downloadLink, no item")
        << Operation([=](Provider &p) { return p.downloadLink(id, none); });
    QTest::newRow("uploadPreviewImage")
        << Operation([=](Provider &p) { return p.deletePreviewImage(id, none); });
    QTest::newRow("knowledge-base entry")
        << Operation([=](Provider &p) { return p.requestKnowledgeBaseEntry(none); });
    QTest::newRow("comments") << Operation(
        [=](Provider &p) { return p.requestComments(Comment::CommentType1, none, id, 1, 10); });
}

// Today's asks for the listing above the record and hands its first record back, or writes to
// the listing.
void OutcomesTest::emptyIds()
{
    QFETCH(Operation, operation);
    QVERIFY(refuses(service, operation, service.provider));
}

void OutcomesTest::sharedCategoriesSurviveAnAbort()
{
    HttpResponse answer = HttpResponse::ocs(ThreeCategories);
    // Holds the answer back, so that abort() comes while the request is still open.
    answer.delayMs = 100;
    service.server.route("/ocs/v1/content/categories", answer);

    QList<ListJob<Category> *> jobs;
    for (int caller = 0; caller < 3; ++caller) {
        jobs << service.provider.requestCategories();
    }
    // All three callers hold the same job. The rest of the test rests on this: one abort() reaches
    // the job the other two are waiting for.
    QVERIFY(jobs[0] == jobs[1] && jobs[1] == jobs[2]);
    ListJob<Category> *job = jobs[0];
    QList<int> received;
    for (int caller = 0; caller < 3; ++caller) {
        // The aborting caller stops listening, as a caller that gives up does.
        if (caller == 1) {
            continue;
        }
        // The job is its own context, so the connections end with it. received is a local and has
        // to last until the job is gone, which the wait below ensures.
        connect(job, &BaseJob::finished, job,
                [&received, job] { received << int(job->itemList().size()); });
    }
    job->start();
    job->abort(); // the second caller gives up
    // Waits for the end of the job and not for a signal, so each listener has been called before
    // received is compared.
    QVERIFY(waitForDestroyed(job));

    // Two listeners with three records each, all from a single request: the abort neither took the
    // answer from them nor led to a second request.
    QCOMPARE(received, (QList<int>{3, 3}));
    QCOMPARE(service.server.requestCount(), 1);
}

void OutcomesTest::cutAnswers_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("closeWithoutLength");
    QTest::addColumn<Metadata::Error>("error");
    QTest::addColumn<int>("records");

    // The status code is complete before most of the cuts, so the rows check that a 100 already
    // read does not make a broken document a success.
    const QByteArray head = "<ocs><meta><status>ok</status><statuscode>100</statuscode></meta>";
    const QByteArray whole = head + "<data>" + ThreeCategories + "</data></ocs>";
    QTest::newRow("list, connection closed mid-body")
        << Shape::List << whole << true << Metadata::StatusError << 1;
    QTest::newRow("item, connection closed mid-body")
        << Shape::Item
        << QByteArray(head + "<data><content><id>7</id><name>Tern</name><description>" +
                      QByteArray(200, 'x') + "</description></content></data></ocs>")
        << true << Metadata::StatusError << 1;
    // Keeps the text up to the "th" of the third name. The third record has begun by then, so
    // three are kept although the job fails.
    QTest::newRow("list, cut inside the third record")
        << Shape::List << whole.left(whole.indexOf("three") + 2) << false << Metadata::StatusError
        << 3;
    // The record is complete, but the data section is not: that is enough to make the job fail,
    // while its one record is kept.
    QTest::newRow("list, cut after a record")
        << Shape::List << QByteArray(head + "<data><category><id>1</id></category>") << false
        << Metadata::StatusError << 1;
    QTest::newRow("write, cut inside the data")
        << Shape::Write << QByteArray(head + "<data><projectid>4") << false << Metadata::StatusError
        << 0;
    // The code 100 has been read, but its section never ends, so the job fails without any record.
    QTest::newRow("list, cut inside the meta section")
        << Shape::List << QByteArray("<ocs><meta><statuscode>100</statuscode><message>partial")
        << false << Metadata::StatusError << 0;
    // Some published answers lack only the end tag of their root.
    QTest::newRow("list, no end tag of the root")
        << Shape::List << QByteArray(head + "<data>" + ThreeCategories + "</data>") << false
        << Metadata::Success << 3;
    QTest::newRow("item, no end tag of the root")
        << Shape::Item << QByteArray(head + "<data><content><id>7</id></content></data>") << false
        << Metadata::Success << 1;
    QTest::newRow("write, no end tag of the root")
        << Shape::Write << QByteArray(head + "<data></data>") << false << Metadata::Success << 0;
}

void OutcomesTest::cutAnswers()
{
    QFETCH(Shape, shape);
    QFETCH(QByteArray, body);
    QFETCH(bool, closeWithoutLength);
    QFETCH(Metadata::Error, error);
    QFETCH(int, records);

    HttpResponse answer = HttpResponse::text(200, body, "text/xml");
    // Without a length, the HTTP layer cannot tell that the body is short. That it was cut has to
    // be found out from the document itself.
    answer.closeMidBody = closeWithoutLength;
    answer.noLength = closeWithoutLength;
    service.server.route(shapePath(shape), answer);
    // The warnings of an unreadable document stay as they were; writes print none.
    if (shape != Shape::Write && !body.contains("</meta>")) {
        // Only the row cut inside the meta section gets here. It is a list, so it prints this
        // warning as well as the one below.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^XML Error: ")));
    }
    // A message announced to ignoreMessage() has to arrive, or the test fails. So the rows that
    // merely lack the root's end tag must warn as well, although their jobs succeed.
    if (shape != Shape::Write) {
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(shape == Shape::List
                                                 ? QStringLiteral("^parseList\\(\\):: XML Error: ")
                                                 : QStringLiteral("^parse\\(\\):: XML Error: ")));
    }
    const Outcome outcome = runShape(service, shape);

    QVERIFY(outcome.job.finishedOnce());
    QCOMPARE(outcome.job.metadata.error(), error);
    // 100 in every row, failed ones included: the code is passed on as read, and error() tells
    // whether the answer was whole.
    QCOMPARE(outcome.job.metadata.statusCode(), 100);
    if (shape == Shape::List && !closeWithoutLength) {
        QCOMPARE(outcome.records, records);
    }
}

void OutcomesTest::foreignAnswers_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    const QString http200 = QStringLiteral("the server answered HTTP 200 with ");
    QTest::newRow("empty body") << QByteArray("text/xml") << QByteArray()
                                << http200 + QStringLiteral("an empty body");
    QTest::newRow("white space") << QByteArray("text/xml") << QByteArray(" \r\n\t")
                                 << http200 + QStringLiteral("a body of white space only");
    // The quoted text is put on one line, with the line break after the doctype turned into a
    // space. The value of the password field is masked while the markup around it stays.
    QTest::newRow("login page, password masked")
        << QByteArray("text/html; charset=UTF-8")
        << QByteArray("<!DOCTYPE html>\n<html><form><input name=\"password\" value=\"q7-lark\">"
                      "</form></html>")
        << http200 + QStringLiteral("a text/html page instead of an OCS document, starting: "
                                    "<!DOCTYPE html> <html><form><input name=\"password\" "
                                    "value=\"****\"></form></html>");
    // Just the token's value is masked; the status next to it stays readable.
    QTest::newRow("JSON, secret masked")
        << QByteArray("application/json")
        << QByteArray("{\"ocs\": {\"token\": \"b41f\", \"status\": \"ok\"}}")
        << http200 + QStringLiteral("an application/json document instead of an OCS document, "
                                    "starting: {\"ocs\": {\"token\": \"****\", "
                                    "\"status\": \"ok\"}}");
    // Here the password stands in running text with no field name to give it away, so it is found
    // by the request's own pair. It is masked before the text is cut: the sentence then has 48
    // characters, and 32 of the 60 dots fill it up to 80, after which "..." marks the cut.
    QTest::newRow("the request's own password masked")
        << QByteArray("text/plain")
        << QByteArray("Welcome mquill, your password fen-owl-42 has expired. ") +
               QByteArray(60, '.')
        << http200 +
               QStringLiteral("a text/plain document instead of an OCS document, starting: "
                              "Welcome mquill, your password **** has expired. ") +
               QString(32, QLatin1Char('.')) + QStringLiteral("...");
    QTest::newRow("no content type")
        << QByteArray() << QByteArray("<html>maintenance</html>")
        << http200 + QStringLiteral("a document without a content type "
                                    "instead of an OCS document, starting: "
                                    "<html>maintenance</html>");
}

// An answer that holds no OCS envelope fails with a message that says what came instead, for
// every kind of reading; an OCS answer keeps its own message, or none (statusCodes,
// olderAnswerForm).
void OutcomesTest::foreignAnswers()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);

    // Needed for the row that quotes the request's own password. The user name is not masked in
    // the message expected there.
    service.provider.saveCredentials(QStringLiteral("mquill"), QStringLiteral("fen-owl-42"));
    for (const Shape shape : {Shape::List, Shape::Item, Shape::Write}) {
        HttpResponse answer = HttpResponse::text(200, body, contentType);
        if (contentType.isEmpty()) {
            // An empty string would still be a header, so the headers are removed to get an answer
            // without a content type.
            answer.headers.clear();
        }
        service.server.route(shapePath(shape), answer);
        // The warnings of a document that cannot be read are not what this is about.
        const MessageCapture capture;
        const Outcome outcome = runShape(service, shape);

        QVERIFY(outcome.job.finishedOnce());
        QCOMPARE(outcome.job.metadata.error(), Metadata::StatusError);
        // The HTTP status was 200, but no OCS status code was read, so 0 is reported. The cause is
        // in the message.
        QCOMPARE(outcome.job.metadata.statusCode(), 0);
        QCOMPARE(outcome.job.metadata.message(), message);
    }
}

void OutcomesTest::cutByTheNestingBound()
{
    QByteArray nested;
    for (int level = 0; level < 300; ++level) {
        // Each comment lies inside the children of the one before it, which makes 300 levels below
        // a single top comment.
        nested += "<comment><id>" + QByteArray::number(level) + "</id><children>";
    }
    // Closes as many levels as were opened. The document is well formed, so the failure can come
    // from its depth alone.
    for (int level = 0; level < 300; ++level) {
        nested += "</children></comment>";
    }
    // The path is made of the type 1 and the two ids, 5 and 0, that the call below passes.
    service.server.route("/ocs/v1/comments/data/1/5/0", HttpResponse::ocs(nested));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^parseList\\(\\):: XML Error: ")));
    QList<Comment> comments;
    const JobOutcome outcome =
        runList(service.provider.requestComments(Comment::CommentType1, QStringLiteral("5"),
                                                 QStringLiteral("0"), 0, 10),
                comments);

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::StatusError);
    // The code read before the nesting is kept, as it is for an answer cut short.
    QCOMPARE(outcome.metadata.statusCode(), 100);
    // One record at the top level: the first comment survives, and whatever was read below it
    // belongs to its children.
    QCOMPARE(comments.size(), 1);
}

void OutcomesTest::recordThatIsTheDataSection_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Metadata::Error>("error");

    const QByteArray head = "<ocs><meta><statuscode>100</statuscode></meta>";
    const QByteArray data = "<data><version>1.7</version><website>example.org</website></data>";
    QTest::newRow("whole") << QByteArray(head + data + "</ocs>") << Metadata::Success;
    // Lacks nothing but the root's end tag, which is forgiven as in cutAnswers(): the job
    // succeeds, though a warning is printed.
    QTest::newRow("no end tag of the root") << QByteArray(head + data) << Metadata::Success;
    // 20 characters reach just past the version number, into the "</" of its end tag, so the data
    // section is never closed.
    QTest::newRow("cut inside") << QByteArray(head + data.left(20)) << Metadata::StatusError;
}

// The server configuration is read from the data section itself.
void OutcomesTest::recordThatIsTheDataSection()
{
    QFETCH(QByteArray, body);
    QFETCH(Metadata::Error, error);

    service.server.route("/ocs/v1/config", HttpResponse::text(200, body, "text/xml"));
    // Both rows without the root's end tag have to warn, the successful one included.
    if (!body.endsWith("</ocs>")) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^parse\\(\\):: XML Error: ")));
    }
    // The job is built directly from a request, which gives the test an ItemJob for Config without
    // going through an operation of the provider.
    const JobOutcome outcome =
        runJob(new ItemJob<Config>(service.platform.get(), service.request("config")));

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), error);
}

QTEST_MAIN(OutcomesTest)
#include "tst_outcomes.moc"
