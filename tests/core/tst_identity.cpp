// Who is asking travels with every request: a provider's own pair goes with its first request,
// no other pair goes with it, and requests are shared only among callers who would send the same.

#include "jobfixture.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/postjob.h>
#include <Sorvane/remoteaccount.h>

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

const QByteArray OneCategory = "<category><id>1</id><name>Games</name></category>";

} // namespace

// Nearly every test here runs jobs against the fixture's local server and then compares
// credentialsSent() with the pairs expected, one entry for each request in the order they were
// sent; "-" stands for a request that carried no pair. providerAt() builds the providers and
// serve() installs the route that answers them. debugOutputHidesPasswords() sends nothing and
// looks at printed text alone.
class IdentityTest : public ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void eachRequestCarriesItsOwnPair_data();
    void eachRequestCarriesItsOwnPair();
    void promptedPairAnswersOnce_data();
    void promptedPairAnswersOnce();
    void sharedCategories_data();
    void sharedCategories();
    void largeUploadGoesOnce();
    void debugOutputHidesPasswords_data();
    void debugOutputHidesPasswords();

private:
    // Different paths give different base URLs on one origin. With an empty user nothing is saved
    // and the provider stays as localProvider() built it, which is not the same as saving an empty
    // pair.
    Provider providerAt(const char *path, const QString &user = QString(),
                        const QString &password = QString())
    {
        Provider provider =
            localProvider(service.platform.get(), service.server.url(QString::fromLatin1(path)));
        if (!user.isEmpty()) {
            provider.saveCredentials(user, password);
        }
        return provider;
    }

    void serve() override
    {
        // The prefix covers a/, b/ and ocs/v1/ alike. License requests get the category answer
        // too, which does no harm, as the tests compare what was sent and how the job ended, not
        // the records.
        service.server.routePrefix(
            "/", [](const HttpRequest &) { return HttpResponse::ocs(OneCategory); });
    }
};

void IdentityTest::eachRequestCarriesItsOwnPair_data()
{
    QTest::addColumn<QByteArray>("secondPath");
    // Providers on one origin, the second without a pair: Qt's connection would send the
    // first's pair unasked.
    QTest::newRow("two providers on one origin") << QByteArray("b/");
    QTest::newRow("anonymous after authenticated, same base") << QByteArray("a/");
}

// The order matters: a request with the pair, one without, then the first provider again. The
// third shows that the anonymous request between them did not cost the first provider its pair.
void IdentityTest::eachRequestCarriesItsOwnPair()
{
    QFETCH(QByteArray, secondPath);
    Provider first = providerAt("a/", QStringLiteral("mara"), QStringLiteral("m1"));
    QCOMPARE(runJob(first.requestLicenses()).metadata.error(), Metadata::Success);
    Provider anonymous =
        localProvider(service.platform.get(), service.server.url(QString::fromLatin1(secondPath)));
    // On the same base URL the store would give it the first one's pair.
    if (secondPath == "a/") {
        // The empty pair is saved on purpose: it makes this provider anonymous although its base
        // URL already has a pair. In the b/ row the base URL is another one, so there is nothing
        // to override.
        anonymous.saveCredentials(QString(), QString());
    }
    QCOMPARE(runJob(anonymous.requestLicenses()).metadata.error(), Metadata::Success);
    QCOMPARE(runJob(first.requestLicenses()).metadata.error(), Metadata::Success);
    // Exactly three entries: a pair sent unasked would replace the "-", and a request repeated
    // after a challenge would make the list longer.
    QCOMPARE(credentialsSent(service.server), (QList<QByteArray>{"mara:m1", "-", "mara:m1"}));
}

void IdentityTest::promptedPairAnswersOnce_data()
{
    // Both halves in one string, user:password. The test splits it at the colon for the prompt and
    // compares it whole with what the server received.
    QTest::addColumn<QByteArray>("prompted");
    QTest::addColumn<Metadata::Error>("error");
    QTest::newRow("accepted") << QByteArray("ilse:i2") << Metadata::Success;
    QTest::newRow("refused") << QByteArray("ilse:bad") << Metadata::TransportError;
}

// A provider without a pair on a platform that prompts: the challenge is answered once, and the
// body goes once more with the prompted pair.
void IdentityTest::promptedPairAnswersOnce()
{
    QFETCH(QByteArray, prompted);
    QFETCH(Metadata::Error, error);
    service.server.requireBasicAuth("/ocs/v1/", "ilse", "i2");
    QNetworkAccessManager *manager = service.platform->networkAccessManager();
    const auto prompt =
        connect(manager, &QNetworkAccessManager::authenticationRequired, this,
                [prompted](QNetworkReply *, QAuthenticator *authenticator) {
                    // The authenticator has to be filled before this slot returns, because Qt
                    // reads it right after the signal. A queued connection would come too late.
                    authenticator->setUser(QString::fromUtf8(prompted.split(':')[0]));
                    authenticator->setPassword(QString::fromUtf8(prompted.split(':')[1]));
                });
    const JobOutcome outcome = runJob(service.provider.voteForContent(QStringLiteral("7"), 80));
    // The connection's context is the test object, which outlives the row. Left connected, this
    // lambda could answer a challenge meant for a later row on the same manager.
    disconnect(prompt);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), error);
    QCOMPARE(credentialsSent(service.server), (QList<QByteArray>{"-", prompted}));
    // Both sendings are checked, the bare one and the one with the prompted pair: a repeat that
    // lost its body would show up here.
    for (const HttpRequest &request : service.server.requests()) {
        QCOMPARE(request.body, QByteArray("vote=80"));
    }
    if (error != Metadata::Success) {
        QCOMPARE(outcome.metadata.statusCode(), 401);
    }
}

void IdentityTest::sharedCategories_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("otherPlatform");
    QTest::addColumn<bool>("shared");
    QTest::newRow("same pair") << u"mara"_qs << u"m1"_qs << false << true;
    QTest::newRow("wrong password") << u"mara"_qs << u"guess"_qs << false << false;
    QTest::newRow("another user") << u"ilse"_qs << u"i2"_qs << false << false;
    QTest::newRow("anonymous") << QString() << QString() << false << false;
    // The same pair, but a different platform object: the jobs must differ, and the expected list
    // then holds the same pair twice.
    QTest::newRow("another platform") << u"mara"_qs << u"m1"_qs << true << false;
}

void IdentityTest::sharedCategories()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, otherPlatform);
    QFETCH(bool, shared);
    // Declared before the provider that may use it, so it is destroyed after that provider.
    QtPlatformDependent other;
    Provider first = providerAt("ocs/v1/", QStringLiteral("mara"), QStringLiteral("m1"));
    Provider second = localProvider(otherPlatform ? static_cast<PlatformDependent *>(&other)
                                                  : service.platform.get(),
                                    service.server.url(QStringLiteral("ocs/v1/")));
    // The store keeps one pair per base URL; each provider keeps the pair it was given.
    second.saveCredentials(user, password);
    // Both jobs are asked for before either is run, so the second call is made while the first job
    // is still unfinished.
    ListJob<Category> *a = first.requestCategories();
    ListJob<Category> *b = second.requestCategories();
    QCOMPARE(a == b, shared);
    runJob(a);
    // When the job is shared, a and b are one pointer and runJob(a) has already taken it to its
    // end.
    if (!shared) {
        runJob(b);
    }
    QList<QByteArray> expected{"mara:m1"};
    if (!shared) {
        expected << (user.isEmpty() ? QByteArray("-") : (user + u':' + password).toUtf8());
    }
    QCOMPARE(credentialsSent(service.server), expected);
}

// One request, one body, progress that never goes back.
void IdentityTest::largeUploadGoesOnce()
{
    QVERIFY(service.provider.saveCredentials(QStringLiteral("mara"), QStringLiteral("m1")));
    const QByteArray body(1024 * 1024, 'u');
    auto *job = new PostJob(service.platform.get(), service.request("content/upload"), body);
    // Starts below zero so that a first report of 0 bytes does not count as a step back.
    qint64 last = -1;
    bool backwards = false;
    connect(job, &BaseJob::uploadProgress, this, [&](qint64 sent, qint64) {
        // Equal reports in a row are allowed; a smaller one sets the flag, and it stays set.
        // Reports of 0, 500, 500 pass, while 0, 500, 0 do not.
        backwards = backwards || sent < last;
        last = sent;
    });
    QVERIFY(runJob(job).finishedOnce());
    QVERIFY(!backwards);
    QCOMPARE(last, body.size());
    QCOMPARE(service.server.requestCount(), 1);
    QCOMPARE(service.server.lastRequest().body.size(), body.size());
    QCOMPARE(credentialsSent(service.server), QList<QByteArray>{"mara:m1"});
}

void IdentityTest::debugOutputHidesPasswords_data()
{
    QTest::addColumn<QString>("text");
    // The column holds the printed text, not the object, so one check can serve any type that gets
    // a row here.
    RemoteAccount account;
    account.setLogin(QStringLiteral("mara"));
    account.setPassword(QStringLiteral("hunter7"));
    QString text;
    QDebug(&text) << account;
    QTest::newRow("RemoteAccount") << text;
}

void IdentityTest::debugOutputHidesPasswords()
{
    QFETCH(QString, text);
    QVERIFY2(!text.contains(QStringLiteral("hunter7")), qPrintable(text));
    // Without this check an operator that printed nothing at all would pass.
    QVERIFY2(text.contains(QStringLiteral("mara")), qPrintable(text));
}

QTEST_MAIN(IdentityTest)
#include "tst_identity.moc"
