// The provider manager against the local OCS server, with the built-in platform: provider files
// downloaded, redirected and failing, pending downloads, and the answers to authentication
// challenges, as they reach the server.

#include "discoverytest.h"
#include "jobfixture.h"
#include "ocsserver.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/listjob.h>
#include <Sorvane/person.h>
#include <Sorvane/providermanager.h>

#include <optional>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using namespace Sorvane;
using LocalOcs::HttpRequest;
using LocalOcs::HttpResponse;
using LocalOcs::OcsServer;
using Sorvane::Test::ManagerLog;
using Sorvane::Test::providerEntry;

namespace {

// Passed to the constructor of each manager below, so the outcomes expected here, such as a
// refused login that never leads to a prompt, are those of the built-in platform.
const ProviderManager::ProviderFlags DefaultPlatform = ProviderManager::DefaultPlatformOnly;
// Beyond ASCII, so that a download decoded other than as XML from its bytes shows.
const QString StoreName = QStringLiteral("Gr\u00f6\u00dfe Store");

// The declared encoding has to match the bytes that are concatenated here. In UTF-8 the o-umlaut
// of the store name takes two bytes, 0xC3 0xB6, so reading the file as Latin-1 would turn it into
// two characters and the comparisons of the provider's name would fail.
QByteArray providerFile(const QUrl &location)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><providers>" +
           providerEntry(location, StoreName) + "</providers>";
}

HttpResponse xmlFile(const QByteArray &body)
{
    return HttpResponse::text(200, body, "application/xml");
}

} // namespace

class TestProviderManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void methods();
    void remoteFile_data();
    void remoteFile();
    void failedDownload_data();
    void failedDownload();
    void samePendingUrlOnce();
    void clearWhilePending();

    void authenticationAnswer_data();
    void authenticationAnswer();
    void jobUnderChallenge_data();
    void jobUnderChallenge();
    void warningHidesPassword();
    void remoteFileWithoutProviders();
    void pathWithoutScheme_data();
    void pathWithoutScheme();
    void credentialsSavedAfterTheJob_data();
    void credentialsSavedAfterTheJob();
    void changingUser();
    void challengeLeftToTheJob_data();
    void challengeLeftToTheJob();

private:
    QUrl serveProviderFile(const QString &path, const QUrl &location);

    // Filled by init() and emptied by cleanup(), so it is null while a _data function runs: rows
    // cannot contain URLs of the server and use markers or placeholders instead.
    std::unique_ptr<OcsServer> m_server;
};

void TestProviderManager::init()
{
    Sorvane::Test::failOnUnexpectedWarnings();

    // A server of its own per test: Qt caches logins per host and port.
    m_server = std::make_unique<OcsServer>();
    // If listening fails, init() fails and Qt Test skips the test function, so no test goes on
    // with URLs that lead nowhere.
    QVERIFY(m_server->listen());
}

void TestProviderManager::cleanup() { m_server.reset(); }

// Serves a provider file with one provider at `location` under `path`; returns the file's URL.
QUrl TestProviderManager::serveProviderFile(const QString &path, const QUrl &location)
{
    // Routes start with a slash while url() is given the same path without one, so callers pass
    // `path` without a leading slash. It should stay ASCII, because toLatin1() cannot represent
    // characters outside Latin-1.
    m_server->route("/" + path.toLatin1(), xmlFile(providerFile(location)));
    return m_server->url(path);
}

// Applications connect by signature and index: the methods keep their names and their order.
void TestProviderManager::methods()
{
    const QMetaObject &meta = ProviderManager::staticMetaObject;
    QCOMPARE(meta.className(), "Sorvane::ProviderManager");
    QStringList methods;
    // Starting at methodOffset() leaves out what QObject itself declares, such as deleteLater(),
    // so the list holds just the manager's own signals and slots in index order.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        methods << QString::fromLatin1(meta.method(i).methodSignature());
    }
    // These are signatures as moc normalizes them, without spaces and with const references
    // reduced to the plain type. A method that is added, removed, renamed or moved changes the
    // list and fails here.
    QCOMPARE(methods,
             (QStringList{
                 QStringLiteral("providerAdded(Sorvane::Provider)"),
                 QStringLiteral("defaultProvidersLoaded()"),
                 QStringLiteral("authenticationCredentialsMissing(Sorvane::Provider)"),
                 QStringLiteral("failedToLoad(QUrl,QNetworkReply::NetworkError)"),
                 QStringLiteral("fileFinished(QString)"),
                 QStringLiteral("authenticate(QNetworkReply*,QAuthenticator*)"),
                 QStringLiteral("proxyAuthenticationRequired(QNetworkProxy,QAuthenticator*)"),
                 QStringLiteral("slotLoadDefaultProvidersInternal()"),
             }));
}

void TestProviderManager::remoteFile_data()
{
    QTest::addColumn<int>("redirection");
    QTest::addColumn<QByteArray>("target");

    // Zero means no redirection: remoteFile() then asks for the file itself and ignores the
    // target.
    QTest::newRow("served directly") << 0 << QByteArray();
    for (const int status : {301, 302, 307, 308}) {
        // "absolute" is a marker, not a URL. The server and its port do not exist yet when the
        // rows are made, so remoteFile() puts the encoded URL of the file in its place.
        QTest::addRow("%d to an absolute URL", status) << status << QByteArray("absolute");
    }
    // Resolved against /old/providers.xml, the target climbs out of /old/ and gives
    // /ocs/providers.xml, the route that serves the file.
    QTest::newRow("302 to a relative URL") << 302 << QByteArray("../ocs/providers.xml");
}

void TestProviderManager::remoteFile()
{
    QFETCH(int, redirection);
    QFETCH(QByteArray, target);

    const QUrl location = m_server->url(QStringLiteral("ocs/v1/"));
    const QUrl fileUrl = serveProviderFile(QStringLiteral("ocs/providers.xml"), location);
    QUrl requested = fileUrl;
    // The paths the server should see, in order. A direct download makes one request; a redirected
    // one makes two, so the old path is put in front below.
    QList<QByteArray> paths{"/ocs/providers.xml"};
    if (redirection) {
        requested = m_server->url(QStringLiteral("old/providers.xml"));
        m_server->route("/old/providers.xml",
                        HttpResponse::redirect(
                            redirection, target == "absolute" ? fileUrl.toEncoded() : target));
        paths.prepend("/old/providers.xml");
    }

    ProviderManager manager(DefaultPlatform);
    ManagerLog log(manager);
    manager.addProviderFile(requested);
    // Nothing may be announced from within addProviderFile() itself. The signals come once the
    // event loop runs, which happens inside the QTRY_COMPARE that follows, so an application can
    // still connect after the call.
    QCOMPARE(log.lines, QStringList());
    QTRY_COMPARE(log.lines,
                 (QStringList{Test::addedLine(location, StoreName), QStringLiteral("loaded")}));

    const QList<HttpRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), paths.size());
    for (qsizetype i = 0; i < requests.size(); ++i) {
        QCOMPARE(requests.at(i).method, QByteArray("GET"));
        QCOMPARE(requests.at(i).path, paths.at(i));
        // Credentials are not offered unasked: this server never sends a challenge here, so
        // neither the first request nor the redirected one may carry the header.
        QVERIFY(!requests.at(i).hasHeader("Authorization"));
    }
    // Recorded under the URL that was asked for, whatever the server redirected to.
    const Provider provider = manager.providerFor(requested);
    QCOMPARE(provider.baseUrl(), location);
    QCOMPARE(provider.name(), StoreName);
    QCOMPARE(manager.providerFiles(), QList<QUrl>{requested});
}

void TestProviderManager::failedDownload_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QString>("error");

    QTest::newRow("404") << QStringLiteral("gone.xml") << HttpResponse::text(404, "no")
                         << QStringLiteral("ContentNotFoundError");
    QTest::newRow("500") << QStringLiteral("broken.xml") << HttpResponse::text(500, "oops")
                         << QStringLiteral("InternalServerError");
    // The body is a complete provider file that the server breaks off while sending. Its provider
    // has a location of its own, so an entry taken from the partial download would show as an
    // extra line in the log.
    HttpResponse cut = xmlFile(providerFile(QUrl(QStringLiteral("http://cut.example/"))));
    cut.closeMidBody = true;
    QTest::newRow("closed in the middle of the body")
        << QStringLiteral("cut.xml") << cut << QStringLiteral("RemoteHostClosedError");
    // The relative target resolves to the file's own URL, so each answer leads back to the same
    // route until the limit on redirections ends the request.
    QTest::newRow("too many redirections")
        << QStringLiteral("loop.xml") << HttpResponse::redirect(302, "loop.xml")
        << QStringLiteral("TooManyRedirectsError");
}

void TestProviderManager::failedDownload()
{
    QFETCH(QString, path);
    QFETCH(HttpResponse, response);
    QFETCH(QString, error);

    m_server->route("/" + path.toLatin1(), response);
    const QUrl fileUrl = m_server->url(path);
    ProviderManager manager(DefaultPlatform);
    ManagerLog log(manager);
    const QUrl earlier(QStringLiteral("http://earlier.example/"));
    // Read from a string, without the network, so its two lines come first in the log and give the
    // failed download something it must leave intact.
    manager.addProviderFromXml(QString::fromUtf8(providerEntry(earlier, QStringLiteral("E"))));
    manager.addProviderFile(fileUrl);

    // No defaultProvidersLoaded() for a file that failed; what was read before stays.
    const QStringList expected{Test::addedLine(earlier, QStringLiteral("E")),
                               QStringLiteral("loaded"),
                               QStringLiteral("failed %1 %2").arg(fileUrl.toString(), error)};
    QTRY_COMPARE(log.lines, expected);
    // QTRY_COMPARE stops at the first match, so a signal still queued at that moment would go
    // unnoticed. Running the queued events and comparing again catches, for example, a late
    // "loaded" after the failure.
    Test::runQueuedEvents();
    QCOMPARE(log.lines, expected);
    QCOMPARE(manager.providers().size(), 1);
    // A URL whose download failed has no provider recorded; the lookup then yields a provider with
    // an empty base URL.
    QVERIFY(manager.providerFor(fileUrl).baseUrl().isEmpty());
}

void TestProviderManager::samePendingUrlOnce()
{
    const QUrl location = m_server->url(QStringLiteral("ocs/v1/"));
    const QUrl fileUrl = serveProviderFile(QStringLiteral("providers.xml"), location);

    ProviderManager manager(DefaultPlatform);
    ManagerLog log(manager);
    manager.addProviderFile(fileUrl);
    // Added again before the event loop has run, so the first download is certainly still pending.
    // The second call must neither start a request nor announce the provider twice, which the log
    // and the request count check separately.
    manager.addProviderFile(fileUrl);
    const QStringList once{Test::addedLine(location, StoreName), QStringLiteral("loaded")};
    QTRY_COMPARE(log.lines, once);
    Test::runQueuedEvents();
    QCOMPARE(log.lines, once);
    QCOMPARE(m_server->requestCount(), 1);

    // Once finished, the file is no longer pending: a new add downloads it again.
    manager.addProviderFile(fileUrl);
    // The second round gives the same two lines again, four in all: a provider that is already
    // known is announced anew when its file is read again.
    QTRY_COMPARE(log.lines, once + once);
    QCOMPARE(m_server->requestCount(), 2);
}

void TestProviderManager::clearWhilePending()
{
    const QUrl location = m_server->url(QStringLiteral("ocs/v1/"));
    const QUrl fileUrl = serveProviderFile(QStringLiteral("providers.xml"), location);

    ProviderManager manager(DefaultPlatform);
    ManagerLog log(manager);
    manager.addProviderFromXml(
        QString::fromUtf8(providerEntry(QUrl(QStringLiteral("http://old.example/")), StoreName)));
    manager.addProviderFile(fileUrl);
    // Clearing drops the provider that was already read but does not cancel the download: the file
    // still arrives and its provider is added to the emptied manager.
    manager.clear();
    // Four lines are "added" and "loaded" for the old provider, then the same pair for the
    // downloaded one. The log keeps the old provider's lines although the manager has forgotten
    // it.
    QTRY_COMPARE(log.lines.size(), 4);
    QCOMPARE(log.lines.last(), QStringLiteral("loaded"));

    const QList<Provider> providers = manager.providers();
    QCOMPARE(providers.size(), 1);
    QCOMPARE(providers.first().baseUrl(), location);
    // The file was added before clear() and is listed all the same, since its download finished
    // afterwards.
    QCOMPARE(manager.providerFiles(), QList<QUrl>{fileUrl});
}

void TestProviderManager::authenticationAnswer_data()
{
    QTest::addColumn<bool>("underProvider");
    QTest::addColumn<QString>("storedPassword"); // null: nothing stored
    QTest::addColumn<bool>("suppressed");
    QTest::addColumn<bool>("accepted");
    // One entry per request, in order: "-" for a request without credentials, otherwise user and
    // password joined by a colon. The length of the list therefore also limits how often a request
    // is repeated.
    QTest::addColumn<QList<QByteArray>>("sent");

    QTest::newRow("stored credentials accepted") << true << QStringLiteral("wonder") << false
                                                 << true << QList<QByteArray>{"-", "alice:wonder"};
    // The stored pair was sent and rejected: with prompting suppressed nothing else is tried.
    QTest::newRow("stored credentials rejected, suppressed")
        << true << QStringLiteral("wrong") << true << false
        << QList<QByteArray>{"-", "alice:wrong"};
    // The built-in platform cannot ask the user, so prompting ends the same way.
    QTest::newRow("stored credentials rejected, prompting")
        << true << QStringLiteral("wrong") << false << false
        << QList<QByteArray>{"-", "alice:wrong"};
    QTest::newRow("nothing stored")
        << true << QString() << false << false << QList<QByteArray>{"-"};
    // Left to the request itself, which has no credentials: it ends with the server's 401.
    QTest::newRow("under no provider")
        << false << QString() << false << false << QList<QByteArray>{"-"};
}

// A provider file behind Basic authentication: no job is alive, so the manager's answer is the
// only one the challenge gets.
void TestProviderManager::authenticationAnswer()
{
    QFETCH(bool, underProvider);
    QFETCH(QString, storedPassword);
    QFETCH(bool, suppressed);
    QFETCH(bool, accepted);
    QFETCH(QList<QByteArray>, sent);

    // The file /private/providers.xml lies under this URL, so once a provider with this base URL
    // is added, the challenge to the download falls to the manager. The provider inside the file
    // has a deeper location, which keeps the two apart in the log.
    const QUrl baseUrl = m_server->url(QStringLiteral("private/"));
    const QUrl location = m_server->url(QStringLiteral("private/ocs/v1/"));
    const QUrl fileUrl = serveProviderFile(QStringLiteral("private/providers.xml"), location);
    m_server->requireBasicAuth("/private/", "alice", "wonder");

    ProviderManager manager(DefaultPlatform);
    manager.setAuthenticationSuppressed(suppressed);
    if (underProvider) {
        manager.addProviderFromXml(
            QString::fromUtf8(providerEntry(baseUrl, QStringLiteral("Private"))));
        // A null string means that nothing is saved, which is different from saving an empty
        // password. The provider has to be added before this, because providerByUrl() looks it up
        // in the manager.
        if (!storedPassword.isNull()) {
            QVERIFY(manager.providerByUrl(baseUrl).saveCredentials(QStringLiteral("alice"),
                                                                   storedPassword));
        }
    }
    // Created after the provider was added, so the log starts with what the download causes.
    ManagerLog log(manager);
    // An announced warning that never comes fails the test as well, so it is announced only where
    // the manager must give up on a challenge: not for accepted credentials and not for a URL
    // under no provider.
    if (!accepted && underProvider) {
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(storedPassword.isNull() ? Test::missingWarning(fileUrl)
                                                                : Test::refusedWarning(fileUrl)));
    }
    manager.addProviderFile(fileUrl);

    // The request ends with the server's 401, not with a cancellation that looks like a dead
    // server.
    QStringList expected;
    if (accepted) {
        expected = QStringList{Test::addedLine(location, StoreName), QStringLiteral("loaded")};
    } else {
        if (underProvider) {
            expected << QStringLiteral("missing %1").arg(baseUrl.toString());
        }
        expected << QStringLiteral("failed %1 AuthenticationRequiredError").arg(fileUrl.toString());
    }
    QTRY_COMPARE(log.lines, expected);
    QCOMPARE(Test::credentialsSent(*m_server), sent);
}

void TestProviderManager::jobUnderChallenge_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<Metadata::Error>("error");
    QTest::addColumn<QStringList>("announced");
    QTest::addColumn<QList<QByteArray>>("sent");

    QTest::newRow("stored credentials")
        << true << Metadata::Success << QStringList() << QList<QByteArray>{"alice:wonder"};
    // The request ends with the server's 401; the application must not see success for it.
    QTest::newRow("no credentials")
        << false << Metadata::TransportError << QStringList{QStringLiteral("missing %1")}
        << QList<QByteArray>{"-"};
}

void TestProviderManager::jobUnderChallenge()
{
    QFETCH(bool, stored);
    QFETCH(Metadata::Error, error);
    QFETCH(QStringList, announced);
    QFETCH(QList<QByteArray>, sent);

    const QUrl baseUrl = m_server->url(QStringLiteral("private/ocs/v1/"));
    m_server->route("/private/ocs/v1/content/categories",
                    HttpResponse::ocs("<category><id>1</id><name>Games</name></category>"));
    m_server->requireBasicAuth("/private/", "alice", "wonder");

    ProviderManager manager(DefaultPlatform);
    manager.addProviderFromXml(QString::fromUtf8(providerEntry(baseUrl, StoreName)));
    Provider provider = manager.providerByUrl(baseUrl);
    if (stored) {
        provider.saveCredentials(QStringLiteral("alice"), QStringLiteral("wonder"));
    } else {
        // The base URL ends in a slash, so resolving appends to it and gives
        // /private/ocs/v1/content/categories. Without that slash, "v1" would be replaced and the
        // announced warning would not match.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(Test::missingWarning(baseUrl.resolved(
                                               QUrl(QStringLiteral("content/categories"))))));
    }
    ManagerLog log(manager);

    ListJob<Category> *job = provider.requestCategories();
    QVERIFY(job);
    // Empty until finished() has been emitted, which lets the wait below tell a job that is still
    // running from one that ended with an error. The results are copied in the slot, so the job is
    // not touched after that.
    std::optional<Metadata> metadata;
    QList<Category> categories;
    connect(job, &BaseJob::finished, this, [&] {
        metadata = job->metadata();
        categories = job->itemList();
    });
    job->start();
    QTRY_VERIFY(metadata.has_value());

    QCOMPARE(metadata->error(), error);
    QCOMPARE(categories.size(), stored ? 1 : 0);
    if (!stored) {
        QCOMPARE(metadata->statusCode(), 401);
        QCOMPARE(metadata->statusString(),
                 QStringLiteral("Authentication required: no credentials to answer the server "
                                "with"));
    }
    for (QString &line : announced) {
        line = line.arg(baseUrl.toString());
    }
    QCOMPARE(log.lines, announced);
    // Stored credentials are not sent in advance: the first request goes out bare, and the pair
    // follows only in answer to the challenge.
    QCOMPARE(Test::credentialsSent(*m_server), sent);
}

void TestProviderManager::warningHidesPassword()
{
    m_server->requireBasicAuth("/private/", "alice", "wonder");
    QUrl fileUrl = m_server->url(QStringLiteral("private/providers.xml"));
    fileUrl.setUserName(QStringLiteral("bob"));
    fileUrl.setPassword(QStringLiteral("secret"));

    // A provider under the same user info, so that the challenge is the manager's to answer.
    const QUrl baseUrl = fileUrl.resolved(QUrl(QStringLiteral("./")));
    ProviderManager manager(DefaultPlatform);
    manager.addProviderFromXml(QString::fromUtf8(providerEntry(baseUrl, StoreName)));
    ManagerLog log(manager);
    // Qt answers the first challenge with the URL's own pair, which the server refuses.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(Test::refusedWarning(fileUrl)));
    // Any warning that contains the password fails the test. The warning announced above is
    // matched by its exact text, so it does not excuse another one that spells the password out.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("secret")));
    manager.addProviderFile(fileUrl);
    // Two lines are the missing credentials and then the end of the request; only the first is
    // compared.
    QTRY_COMPARE(log.lines.size(), 2);
    QCOMPARE(log.lines.first(), QStringLiteral("missing %1").arg(baseUrl.toString()));
}

// A remote file that is no provider file (a captive portal's page, say) is reported as a failed
// download, with a warning that names it.
void TestProviderManager::remoteFileWithoutProviders()
{
    m_server->route(
        "/portal/providers.xml",
        HttpResponse::text(200, "<html><body>Sign in first</body></html>", "text/html"));
    const QUrl fileUrl = m_server->url(QStringLiteral("portal/providers.xml"));
    ProviderManager manager(DefaultPlatform);
    ManagerLog log(manager);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("ProviderManager: the provider file yields no "
                                                   "provider: \"%1\" \"no provider entry with a "
                                                   "location\"")
                                        .arg(fileUrl.toString())));
    manager.addProviderFile(fileUrl);
    // The transfer itself succeeds with status 200, so this error code is the manager's own
    // verdict on the content. No "loaded" line may accompany it.
    QTRY_COMPARE(
        log.lines,
        QStringList{QStringLiteral("failed %1 UnknownContentError").arg(fileUrl.toString())});
}

// QUrl("/path/file.xml") has no scheme: it is read from disk at once, as its file: URL would be,
// and its providers are found under the URL the application passed.
void TestProviderManager::pathWithoutScheme_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("relative");

    QTest::newRow("absolute path") << true << false;
    QTest::newRow("relative path") << true << true;
    QTest::newRow("missing file") << false << false;
}

void TestProviderManager::pathWithoutScheme()
{
    QFETCH(bool, exists);
    QFETCH(bool, relative);

    Test::ProviderFiles files;
    const QUrl location(QStringLiteral("http://127.0.0.1:9/ocs/v1/"));
    QString path =
        files.write(QStringLiteral("providers.xml"), providerFile(location)).toLocalFile();
    if (!exists) {
        path += QStringLiteral(".missing");
    }
    const QString cwd = QDir::currentPath();
    const auto back = qScopeGuard([&cwd] { QDir::setCurrent(cwd); });
    if (relative) {
        QDir::setCurrent(QFileInfo(path).absolutePath());
        path = QFileInfo(path).fileName();
    }
    const QUrl file(path);
    QVERIFY(file.scheme().isEmpty());

    ProviderManager manager(DefaultPlatform);
    ManagerLog log(manager);
    if (!exists) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "could not open provider file: .*No such file")));
    }
    manager.addProviderFile(file);
    // Nothing to wait for: no download was started.
    if (exists) {
        QCOMPARE(log.lines,
                 (QStringList{Test::addedLine(location, StoreName), QStringLiteral("loaded")}));
        QCOMPARE(manager.providerFor(file).baseUrl(), location);
    } else {
        QCOMPARE(
            log.lines,
            QStringList{QStringLiteral("failed %1 ContentNotFoundError").arg(file.toString())});
    }
    QVERIFY(m_server->requests().isEmpty());
}

void TestProviderManager::credentialsSavedAfterTheJob_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<Metadata::Error>("error");
    QTest::addColumn<QList<QByteArray>>("sent");

    QTest::newRow("accepted") << QStringLiteral("wonder") << Metadata::Success
                              << QList<QByteArray>{"-", "alice:wonder"};
    QTest::newRow("refused") << QStringLiteral("wrong") << Metadata::TransportError
                             << QList<QByteArray>{"-", "alice:wrong"};
}

// The job's request carries no credentials; the manager answers from the store. Today's job
// overwrote that answer with its own empty one, and the manager took the empty pair for a first
// challenge again: requests without end.
void TestProviderManager::credentialsSavedAfterTheJob()
{
    QFETCH(QString, password);
    QFETCH(Metadata::Error, error);
    QFETCH(QList<QByteArray>, sent);

    const QUrl baseUrl = m_server->url(QStringLiteral("private/ocs/v1/"));
    m_server->route("/private/ocs/v1/content/categories",
                    HttpResponse::ocs("<category><id>1</id><name>Games</name></category>"));
    m_server->requireBasicAuth("/private/", "alice", "wonder");

    ProviderManager manager(DefaultPlatform);
    manager.addProviderFromXml(QString::fromUtf8(providerEntry(baseUrl, StoreName)));
    Provider provider = manager.providerByUrl(baseUrl);
    // Made before the credentials are saved, and the order matters: with the two swapped, the test
    // would repeat the stored row of jobUnderChallenge() and no longer cover a job that knows
    // nothing of the pair.
    ListJob<Category> *job = provider.requestCategories();
    QVERIFY(provider.saveCredentials(QStringLiteral("alice"), password));
    if (error != Metadata::Success) {
        QTest::ignoreMessage(QtWarningMsg, qPrintable(Test::refusedWarning(baseUrl.resolved(
                                               QUrl(QStringLiteral("content/categories"))))));
    }
    std::optional<Metadata> metadata;
    connect(job, &BaseJob::finished, this, [&] { metadata = job->metadata(); });
    job->start();
    QTRY_VERIFY(metadata.has_value());

    QCOMPARE(metadata->error(), error);
    if (error != Metadata::Success) {
        QCOMPARE(metadata->statusCode(), 401);
        // A pair was sent and turned down, so the text differs from the one in
        // jobUnderChallenge(), where there was nothing to send. Both cases have status 401.
        QCOMPARE(metadata->statusString(),
                 QStringLiteral("Authentication failed: the server refused the credentials"));
    }
    // Exactly two requests, even when the password is wrong: the refused pair must not be tried
    // again.
    QCOMPARE(Test::credentialsSent(*m_server), sent);
}

// alice, then bob, on providers of one manager: each request carries the pair of its provider.
void TestProviderManager::changingUser()
{
    const QUrl baseUrl = m_server->url(QStringLiteral("ocs/v1/"));
    // A handler of its own, because two users must be accepted side by side, while
    // requireBasicAuth() is given a single pair.
    m_server->routePrefix("/ocs/v1/", [](const HttpRequest &request) {
        // Skips the six characters of "Basic " and decodes the rest: "Basic YWxpY2U6YTE=" becomes
        // "alice:a1". An empty header decodes to an empty pair, matches neither user and gets the
        // 401.
        const QByteArray pair = QByteArray::fromBase64(request.header("Authorization").mid(6));
        if (pair == "alice:a1" || pair == "bob:b2") {
            return HttpResponse::ocs("<category><id>1</id><name>Games</name></category>");
        }
        HttpResponse refused = HttpResponse::text(401, QByteArray());
        // This header makes the 401 a challenge that Qt can pass on for credentials; the status
        // alone names no scheme to answer with.
        refused.header("WWW-Authenticate", "Basic realm=\"OCS\"");
        return refused;
    });
    ProviderManager manager(DefaultPlatform);
    manager.addProviderFromXml(QString::fromUtf8(providerEntry(baseUrl, StoreName)));
    // Saves the pair, then runs one job to its end. On a timeout qWaitFor() returns false and the
    // && stops there, so the empty optional is never read.
    const auto runAs = [&](const QString &user, const QString &password) {
        Provider provider = manager.providerByUrl(baseUrl);
        provider.saveCredentials(user, password);
        ListJob<Category> *job = provider.requestCategories();
        std::optional<Metadata> metadata;
        connect(job, &BaseJob::finished, this, [&] { metadata = job->metadata(); });
        job->start();
        return QTest::qWaitFor([&] { return metadata.has_value(); }) &&
               metadata->error() == Metadata::Success;
    };
    QVERIFY(runAs(QStringLiteral("alice"), QStringLiteral("a1")));
    // Only the last request is compared, so the test leaves open how many requests came before it,
    // for instance a bare one that was challenged.
    QCOMPARE(Test::credentialsSent(*m_server).constLast(), QByteArray("alice:a1"));
    QVERIFY(runAs(QStringLiteral("bob"), QStringLiteral("b2")));
    // Success alone would prove little, since the server still accepts alice: a login cached from
    // her job would pass too. The pair actually sent shows that bob's replaced it.
    QCOMPARE(Test::credentialsSent(*m_server).constLast(), QByteArray("bob:b2"));
    // A provider read again from its file comes with bob's stored pair.
    manager.addProviderFromXml(QString::fromUtf8(providerEntry(baseUrl, StoreName)));
    QVERIFY(runAs(QStringLiteral("bob"), QStringLiteral("b2")));
    QCOMPARE(Test::credentialsSent(*m_server).constLast(), QByteArray("bob:b2"));
    // Back to the first user, so a pair that was used before and then replaced must become current
    // again.
    QVERIFY(runAs(QStringLiteral("alice"), QStringLiteral("a1")));
    QCOMPARE(Test::credentialsSent(*m_server).constLast(), QByteArray("alice:a1"));
}

void TestProviderManager::challengeLeftToTheJob_data()
{
    QTest::addColumn<bool>("cleared");
    QTest::newRow("after clear()") << true;
    QTest::newRow("a URL under no stored provider") << false;
}

// Without a stored provider for the URL the manager has nothing to answer with: the request's own
// credentials answer, instead of the manager aborting it.
void TestProviderManager::challengeLeftToTheJob()
{
    QFETCH(bool, cleared);

    const QUrl baseUrl = m_server->url(QStringLiteral("private/ocs/v1/"));
    m_server->route("/private/ocs/v1/content/categories",
                    HttpResponse::ocs("<category><id>1</id><name>Games</name></category>"));
    m_server->route("/private/other/content/categories",
                    HttpResponse::ocs("<category><id>2</id><name>Tools</name></category>"));
    m_server->requireBasicAuth("/private/", "alice", "wonder");

    ProviderManager manager(DefaultPlatform);
    manager.addProviderFromXml(QString::fromUtf8(providerEntry(baseUrl, StoreName)));
    Provider provider = manager.providerByUrl(baseUrl);
    QVERIFY(provider.saveCredentials(QStringLiteral("alice"), QStringLiteral("wonder")));
    ManagerLog log(manager);
    BaseJob *job = nullptr;
    if (cleared) {
        manager.clear();
        job = provider.requestCategories();
    } else {
        // Under another base URL; the request carries the provider's pair.
        job = provider.doRequestPersonList(
            m_server->url(QStringLiteral("private/other/content/categories")));
    }
    std::optional<Metadata> metadata;
    connect(job, &BaseJob::finished, this, [&] { metadata = job->metadata(); });
    job->start();
    QTRY_VERIFY(metadata.has_value());

    QCOMPARE(metadata->error(), Metadata::Success);
    QCOMPARE(log.lines, QStringList());
    QCOMPARE(Test::credentialsSent(*m_server), QList<QByteArray>{"alice:wonder"});
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included at the
// end, after the declaration it refers to.
QTEST_MAIN(TestProviderManager)
#include "tst_providermanager.moc"
