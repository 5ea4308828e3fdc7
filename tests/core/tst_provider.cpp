// Provider: the shared record, request construction, credentials and the factory operations.

#include "jobfixture.h"
#include "strictsuite.h"
#include <Sorvane/accountbalance.h>
#include <Sorvane/achievement.h>
#include <Sorvane/activity.h>
#include <Sorvane/category.h>
#include <Sorvane/config.h>
#include <Sorvane/content.h>
#include <Sorvane/distribution.h>
#include <Sorvane/folder.h>
#include <Sorvane/forum.h>
#include <Sorvane/homepagetype.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/license.h>
#include <Sorvane/listjob.h>
#include <Sorvane/message.h>
#include <Sorvane/person.h>
#include <Sorvane/topic.h>

#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

// Builds providers in memory, changes their settings or credentials, and reads the effect back
// from the QNetworkRequest that createRequest() returns. A recording platform shows which calls a
// provider passes on, and QtPlatformDependent shows what is really stored and found again. The
// tests that run jobs go through a LocalService and compare the requests its server received; Base
// is used only where nothing is sent. The tests share just the application's name and version,
// which end up in the User-Agent text and are set again before each test.
const QUrl Base(QStringLiteral("http://127.0.0.1:1/ocs/v1/"));
// The tests read credentials back by these numbers, so they have to equal the ids createRequest()
// sets. QNetworkRequest::User is where Qt's range for application-defined attributes begins, which
// keeps the offsets clear of Qt's own.
constexpr auto UserAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);
constexpr auto PasswordAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 2);

/// The service versions in constructor order: person, friend, message, achievement, activity,
/// content, fan, forum, knowledge base, event, comment.
Provider withVersions(PlatformDependent *platform, const QUrl &base, const QStringList &v)
{
    // Reads indexes 0 to 10, so the list needs eleven entries; an empty string stands for a
    // service that is not offered. The empty QUrl is the icon.
    return Provider(platform, base, QStringLiteral("Versions"), QUrl(), v.at(0), v.at(1), v.at(2),
                    v.at(3), v.at(4), v.at(5), v.at(6), v.at(7), v.at(8), v.at(9), v.at(10));
}

// Ties a service's label to its place in the version list and to its two getters. The member
// pointers let one loop ask the same questions of every service.
struct Service
{
    const char *name;
    // Index into the list withVersions() takes, so it follows the constructor's order and not the
    // order of the table rows.
    int position;
    bool (Provider::*has)() const;
    QString (Provider::*version)() const;
};

// A test row picks a service by its index in this table and then writes the version at that row's
// position. Rows can therefore move as long as each keeps its position.
const Service Services[] = {
    {"person", 0, &Provider::hasPersonService, &Provider::personServiceVersion},
    {"friend", 1, &Provider::hasFriendService, &Provider::friendServiceVersion},
    {"message", 2, &Provider::hasMessageService, &Provider::messageServiceVersion},
    {"achievement", 3, &Provider::hasAchievementService, &Provider::achievementServiceVersion},
    {"activity", 4, &Provider::hasActivityService, &Provider::activityServiceVersion},
    {"content", 5, &Provider::hasContentService, &Provider::contentServiceVersion},
    {"fan", 6, &Provider::hasFanService, &Provider::fanServiceVersion},
    {"forum", 7, &Provider::hasForumService, &Provider::forumServiceVersion},
    {"knowledgebase", 8, &Provider::hasKnowledgebaseService,
     &Provider::knowledgebaseServiceVersion},
    {"event", 9, &Provider::hasEventService, &Provider::eventServiceVersion},
    {"comment", 10, &Provider::hasCommentService, &Provider::commentServiceVersion},
};

// A request without the header gives an invalid QVariant, which turns into an empty string here,
// so a missing agent fails the comparison with the expected text.
QString agentOf(const QNetworkRequest &request)
{
    return request.header(QNetworkRequest::UserAgentHeader).toString();
}

/// Whether a provider answers like one that has no usable base URL.
void verifyInert(Provider &provider)
{
    // The check macros return from this helper only. After a failure here the calling test still
    // runs on, although it is recorded as failed.
    QVERIFY(!provider.isValid());
    QVERIFY(!provider.isEnabled());
    // There is no result to check. With a recording platform the caller sees from the call list
    // that the request to enable went nowhere.
    provider.setEnabled(true);
    QVERIFY(!provider.hasCredentials());
    // The same question through a const handle, which has to compile and to give the same answer.
    QVERIFY(!std::as_const(provider).hasCredentials());
    // Filled beforehand, so that a failed load which cleared or overwrote its output arguments
    // would show.
    QString user = QStringLiteral("keep");
    QString password = QStringLiteral("keep");
    QVERIFY(!provider.loadCredentials(user, password));
    QCOMPARE(user, QStringLiteral("keep"));
    QCOMPARE(password, QStringLiteral("keep"));
    QVERIFY(!provider.saveCredentials(QStringLiteral("u"), QStringLiteral("p")));
    // A null pointer is the answer here: no job is created, so there is nothing to run or delete.
    QVERIFY(!provider.requestCategories());
    QVERIFY(!provider.requestLicenses());
    QVERIFY(!provider.requestDistributions());
    QVERIFY(!provider.requestHomePageTypes());
}

} // namespace

// A slot ending in _data fills the table for the slot with the same name, which Qt Test then runs
// once for each row. The class has no fields, so a test builds its own platform and provider or
// service.
class ProviderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void defaultProvider();
    void invalidBaseUrl();
    void constructorForms();
    void serviceVersions_data();
    void serviceVersions();
    void createUrl_data();
    void createUrl();
    void userAgent_data();
    void userAgent();
    void agentFollowsTheApplication();
    void contentTypeOnEveryRequest();
    void credentialAttributes_data();
    void credentialAttributes();
    void copiesShareTheRecord();
    void credentialsThroughThePlatform();
    void refusedCredentials();
    void enabledThroughThePlatform();
    void factoryOperations();
    void operationsOnAConstHandle();
};

// Qt Test calls this before each test function, and again before each row of a data-driven one.
void ProviderTest::init()
{
    Sorvane::Test::failOnUnexpectedWarnings();

    // Both values belong to the whole process, and userAgent() and agentFollowsTheApplication()
    // change them. Without setting them again, a later test that expects "CoreTests/1.5" could
    // meet "Renamed/2.0".
    QCoreApplication::setApplicationName(QStringLiteral("CoreTests"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.5"));
}

void ProviderTest::defaultProvider()
{
    Provider provider;
    verifyInert(provider);
    QVERIFY(provider.baseUrl().isEmpty());
    QVERIFY(provider.icon().isEmpty());
    // A null and an empty QString compare equal, so this and the checks after it accept either.
    QCOMPARE(provider.name(), QString());
    QCOMPARE(provider.getRegisterAccountUrl(), QString());
    QCOMPARE(provider.additionalAgentInformation(), QString());
    for (const Service &service : Services) {
        // The inner parentheses are required, because a call binds more tightly than the .*
        // operator.
        QVERIFY(!(provider.*service.has)());
    }
}

void ProviderTest::invalidBaseUrl()
{
    RecordingPlatform platform;
    // The space in the host makes the URL invalid even in tolerant mode. The two checks that
    // follow pin the input down: were it empty, the test would only repeat the case of
    // defaultProvider().
    const QUrl invalid(QStringLiteral("http://exa mple.org/ocs/"), QUrl::TolerantMode);
    QVERIFY(!invalid.isEmpty());
    QVERIFY(!invalid.isValid());
    Provider provider = localProvider(&platform, invalid);
    // Construction looks credentials up for any base URL that is not empty.
    QCOMPARE(platform.calls, QStringList{QStringLiteral("hasCredentials")});
    // Drops the lookup made by the constructor. The empty list expected at the end then proves
    // that none of the enable, load and save calls in verifyInert() reached the platform.
    platform.calls.clear();

    verifyInert(provider);
    QCOMPARE(platform.calls, QStringList());
}

void ProviderTest::constructorForms()
{
    RecordingPlatform platform;
    const QUrl icon(QStringLiteral("http://127.0.0.1:1/icon.png"));
    const QString v = QStringLiteral("1");
    // The names count the constructor arguments: platform, base URL, name and icon, then eleven
    // versions, make fifteen. The sixteenth is the registration address and the seventeenth the
    // agent information; a form that lacks them must report empty strings.
    Provider fifteen(&platform, Base, QStringLiteral("Fifteen"), icon, v, v, v, v, v, v, v, v, v, v,
                     v);
    Provider sixteen(&platform, Base, QStringLiteral("Sixteen"), icon, v, v, v, v, v, v, v, v, v, v,
                     v, QStringLiteral("not a URL, kept as text"));
    Provider seventeen(&platform, Base, QStringLiteral("Seventeen"), icon, v, v, v, v, v, v, v, v,
                       v, v, v, QStringLiteral("https://reg.example/"), QStringLiteral("x"));

    QCOMPARE(fifteen.baseUrl(), Base);
    QCOMPARE(fifteen.name(), QStringLiteral("Fifteen"));
    QCOMPARE(fifteen.icon(), icon);
    QCOMPARE(fifteen.getRegisterAccountUrl(), QString());
    QCOMPARE(fifteen.additionalAgentInformation(), QString());
    QCOMPARE(sixteen.getRegisterAccountUrl(), QStringLiteral("not a URL, kept as text"));
    QCOMPARE(sixteen.additionalAgentInformation(), QString());
    QCOMPARE(seventeen.getRegisterAccountUrl(), QStringLiteral("https://reg.example/"));
    QCOMPARE(seventeen.additionalAgentInformation(), QStringLiteral("x"));
    // Information given to the constructor has to reach the agent text just as it does through
    // setAdditionalAgentInformation().
    QCOMPARE(agentOf(seventeen.createRequest(Base)), QStringLiteral("CoreTests/1.5 (+x)"));
}

void ProviderTest::serviceVersions_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("version");
    // Two rows for each service. The version "0" must count as offered too: presence depends on
    // the text being non-empty, not on its numeric value.
    for (int i = 0; i < int(std::size(Services)); ++i) {
        QTest::addRow("%s 0", Services[i].name) << i << QStringLiteral("0");
        QTest::addRow("%s 1.6", Services[i].name) << i << QStringLiteral("1.6");
    }
}

void ProviderTest::serviceVersions()
{
    QFETCH(int, service);
    QFETCH(QString, version);

    // Eleven empty strings, of which one is filled. For the forum service, for example, only
    // versions[7] gets the text.
    QStringList versions(11);
    versions[Services[service].position] = version;
    RecordingPlatform platform;
    const Provider provider = withVersions(&platform, Base, versions);

    // Looks at every service and not just the chosen one. If two constructor arguments were
    // swapped, the chosen service would lack its version and another would have it.
    for (int i = 0; i < int(std::size(Services)); ++i) {
        const bool chosen = i == service;
        QCOMPARE((provider.*Services[i].has)(), chosen);
        QCOMPARE((provider.*Services[i].version)(), chosen ? version : QString());
    }
    // The services no constructor takes come from provider files only.
    QVERIFY(!provider.hasBuildService() && !provider.hasConfigService() &&
            !provider.hasPrivateDataService());
}

void ProviderTest::createUrl_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");

    QTest::newRow("slash") << QStringLiteral("http://h.example/api/") << QStringLiteral("config")
                           << QStringLiteral("http://h.example/api/config");
    QTest::newRow("no slash") << QStringLiteral("http://h.example/api") << QStringLiteral("config")
                              << QStringLiteral("http://h.example/api/config");
    QTest::newRow("host only") << QStringLiteral("http://h.example") << QStringLiteral("config")
                               << QStringLiteral("http://h.example/config");
    // With nothing to append, the base URL itself comes back, including its closing slash.
    QTest::newRow("empty path") << QStringLiteral("http://h.example/api/") << QString()
                                << QStringLiteral("http://h.example/api/");
    QTest::newRow("port and deeper path")
        << QStringLiteral("https://h.example:8443/ocs/v1/") << QStringLiteral("content/categories")
        << QStringLiteral("https://h.example:8443/ocs/v1/content/categories");
    // The space becomes %20 and the umlaut its two UTF-8 bytes, %C3%A4, while the slash stays a
    // separator. Paths given to createUrl() are thus not treated as single segments.
    QTest::newRow("tolerant") << QStringLiteral("http://h.example/") << QStringLiteral("a b/\u00e4")
                              << QStringLiteral("http://h.example/a%20b/%C3%A4");
}

void ProviderTest::createUrl()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, url);

    RecordingPlatform platform;
    Provider provider = localProvider(&platform, QUrl(base));
    const QUrl created = provider.createUrl(path);
    // The fully encoded form is needed for the comparison, since the default form of toString()
    // would show the umlaut decoded.
    QCOMPARE(created.toString(QUrl::FullyEncoded), url);
    // A request made from a relative path must lead to the same URL as createUrl().
    QCOMPARE(provider.createRequest(path).url(), created);
}

void ProviderTest::userAgent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QString>("agent");

    QTest::newRow("name and version")
        << QStringLiteral("App") << QStringLiteral("2.1") << QString() << QStringLiteral("App/2.1");
    // The information is appended in parentheses after a plus sign. Without any, the whole suffix
    // is left out, as the row before shows.
    QTest::newRow("with information") << QStringLiteral("App") << QStringLiteral("2.1")
                                      << QStringLiteral("x") << QStringLiteral("App/2.1 (+x)");
    // An empty name cannot be had in one process: Qt falls back to the executable's name.
    QTest::newRow("empty version")
        << QStringLiteral("App") << QString() << QString() << QStringLiteral("App/");
    // One substitution: markers inside the values are not expanded.
    QTest::newRow("markers in the values")
        << QStringLiteral("A%2") << QStringLiteral("%1") << QStringLiteral("%1%2")
        << QStringLiteral("A%2/%1 (+%1%2)");
}

void ProviderTest::userAgent()
{
    QFETCH(QString, name);
    QFETCH(QString, version);
    QFETCH(QString, information);
    QFETCH(QString, agent);

    // Set before the request is built, because the agent text is made from the values in force at
    // that moment. init() puts the usual ones back before the next row.
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(version);
    RecordingPlatform platform;
    Provider provider = localProvider(&platform, Base);
    provider.setAdditionalAgentInformation(information);

    // One request comes from a relative path and the other from a complete URL; both ways have to
    // set the same agent.
    QCOMPARE(agentOf(provider.createRequest(QStringLiteral("x"))), agent);
    QCOMPARE(agentOf(provider.createRequest(Base)), agent);
}

// The application may rename itself while a provider lives; every request names it as it is.
void ProviderTest::agentFollowsTheApplication()
{
    RecordingPlatform platform;
    Provider provider = localProvider(&platform, Base);
    provider.setAdditionalAgentInformation(QStringLiteral("x"));
    QCOMPARE(agentOf(provider.createRequest(QStringLiteral("x"))),
             QStringLiteral("CoreTests/1.5 (+x)"));

    // Nothing is changed on the provider itself, so a name cached when it was constructed would
    // fail the next comparison. The same holds for the version below.
    QCoreApplication::setApplicationName(QStringLiteral("Renamed"));
    QCOMPARE(agentOf(provider.createRequest(QStringLiteral("x"))),
             QStringLiteral("Renamed/1.5 (+x)"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
    QCOMPARE(agentOf(provider.createRequest(QStringLiteral("x"))),
             QStringLiteral("Renamed/2.0 (+x)"));
    // Clearing the information removes the parentheses and the plus sign with it.
    provider.setAdditionalAgentInformation(QString());
    QCOMPARE(agentOf(provider.createRequest(QStringLiteral("x"))), QStringLiteral("Renamed/2.0"));
}

void ProviderTest::contentTypeOnEveryRequest()
{
    RecordingPlatform platform;
    Provider provider = localProvider(&platform, Base);
    const QVariant type =
        provider.createRequest(QStringLiteral("x")).header(QNetworkRequest::ContentTypeHeader);
    // The type is checked apart from the text, because QVariant would also convert a byte array to
    // the same string.
    QCOMPARE(type.typeId(), QMetaType::QString);
    QCOMPARE(type.toString(), QStringLiteral("application/x-www-form-urlencoded"));
}

void ProviderTest::credentialAttributes_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("attributes");

    QTest::newRow("none") << QString() << QString() << false;
    // The user name alone decides. A password without a user sets neither attribute, while a user
    // with an empty password sets both.
    QTest::newRow("password without user") << QString() << QStringLiteral("pw") << false;
    QTest::newRow("user without password") << QStringLiteral("u") << QString() << true;
    QTest::newRow("both") << QStringLiteral("u") << QStringLiteral("pw") << true;
}

void ProviderTest::credentialAttributes()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, attributes);

    RecordingPlatform platform;
    Provider provider = localProvider(&platform, Base);
    // Saving does two things: it passes the pair to the platform and keeps it for the provider's
    // own requests. The request below shows the second.
    QVERIFY(provider.saveCredentials(user, password));
    const QNetworkRequest request = provider.createRequest(QStringLiteral("x"));

    // A QVariant that holds an empty string is still valid. For a user without a password, the
    // password attribute must therefore exist and contain "".
    QCOMPARE(request.attribute(UserAttribute).isValid(), attributes);
    QCOMPARE(request.attribute(PasswordAttribute).isValid(), attributes);
    if (attributes) {
        QCOMPARE(request.attribute(UserAttribute).typeId(), QMetaType::QString);
        QCOMPARE(request.attribute(PasswordAttribute).typeId(), QMetaType::QString);
        QCOMPARE(request.attribute(UserAttribute).toString(), user);
        QCOMPARE(request.attribute(PasswordAttribute).toString(), password);
    }
}

void ProviderTest::copiesShareTheRecord()
{
    RecordingPlatform platform;
    Provider first = localProvider(&platform, Base);
    // Built before any change, so that the end of the test can show it unaffected.
    const QNetworkRequest before = first.createRequest(QStringLiteral("x"));
    Provider copy(first);
    // Starts out with a record of its own, which the assignment replaces with the one that first
    // and copy use.
    Provider assigned;
    assigned = first;

    // Written through one handle and read through the other two. The credentials below go the
    // opposite way, saved through assigned and read through copy.
    copy.setAdditionalAgentInformation(QStringLiteral("via copy"));
    QCOMPARE(first.additionalAgentInformation(), QStringLiteral("via copy"));
    QCOMPARE(agentOf(first.createRequest(QStringLiteral("x"))),
             QStringLiteral("CoreTests/1.5 (+via copy)"));
    QCOMPARE(agentOf(assigned.createRequest(QStringLiteral("x"))),
             QStringLiteral("CoreTests/1.5 (+via copy)"));

    QVERIFY(assigned.saveCredentials(QStringLiteral("u"), QStringLiteral("p")));
    QCOMPARE(copy.createRequest(QStringLiteral("x")).attribute(UserAttribute).toString(),
             QStringLiteral("u"));

    // A request built earlier keeps what it was built with.
    QCOMPARE(agentOf(before), QStringLiteral("CoreTests/1.5"));
    QVERIFY(!before.attribute(UserAttribute).isValid());
}

void ProviderTest::credentialsThroughThePlatform()
{
    QtPlatformDependent platform;
    Provider first = localProvider(&platform, Base);
    QVERIFY(!first.hasCredentials());

    QVERIFY(first.saveCredentials(QStringLiteral("u"), QStringLiteral("p")));
    // Asks the platform directly, which shows that the provider stored the pair under its own base
    // URL.
    QVERIFY(platform.hasCredentials(Base));
    QVERIFY(first.hasCredentials());

    // A provider built later for the same base URL starts with the stored pair.
    Provider second = localProvider(&platform, Base);
    QNetworkRequest request = second.createRequest(QStringLiteral("x"));
    QCOMPARE(request.attribute(UserAttribute).toString(), QStringLiteral("u"));
    QCOMPARE(request.attribute(PasswordAttribute).toString(), QStringLiteral("p"));

    // loadCredentials() takes what the platform holds now.
    QVERIFY(platform.saveCredentials(Base, QStringLiteral("x"), QStringLiteral("y")));
    QString user;
    QString password;
    // Loading does more than fill the two output arguments: second also takes over the pair for
    // its later requests.
    QVERIFY(second.loadCredentials(user, password));
    QCOMPARE(user, QStringLiteral("x"));
    QCOMPARE(password, QStringLiteral("y"));
    // first still sends "u". The two providers were constructed separately, so an equal base URL
    // does not make them share a record; only copying does.
    request = first.createRequest(QStringLiteral("x"));
    QCOMPARE(request.attribute(UserAttribute).toString(), QStringLiteral("u"));
    request = second.createRequest(QStringLiteral("x"));
    QCOMPARE(request.attribute(UserAttribute).toString(), QStringLiteral("x"));
    QCOMPARE(request.attribute(PasswordAttribute).toString(), QStringLiteral("y"));

    // Another base URL has nothing stored.
    Provider other = localProvider(&platform, QUrl(QStringLiteral("http://127.0.0.1:1/ocs/v2/")));
    // Only the path differs, v2 against v1, so credentials are looked up by the whole base URL and
    // not by the host.
    QVERIFY(!other.hasCredentials());
    QVERIFY(!other.createRequest(QStringLiteral("x")).attribute(UserAttribute).isValid());
}

void ProviderTest::refusedCredentials()
{
    RecordingPlatform platform;
    // The platform now answers a save with false, and saveCredentials() has to pass that answer
    // on.
    platform.saveResult = false;
    Provider provider = localProvider(&platform, Base);

    // The provider uses the pair even when the platform could not store it ...
    QVERIFY(!provider.saveCredentials(QStringLiteral("u"), QStringLiteral("p")));
    // hasCredentials() reports what the platform has stored, not what the provider holds. It is
    // false here even though the requests below carry the pair.
    QVERIFY(!provider.hasCredentials());
    // ... and keeps it when the platform has none to load.
    QString user = QStringLiteral("keep");
    QString password = QStringLiteral("keep");
    QVERIFY(!provider.loadCredentials(user, password));
    QCOMPARE(user, QStringLiteral("keep"));
    QCOMPARE(password, QStringLiteral("keep"));
    const QNetworkRequest request = provider.createRequest(QStringLiteral("x"));
    QCOMPARE(request.attribute(UserAttribute).toString(), QStringLiteral("u"));
    QCOMPARE(request.attribute(PasswordAttribute).toString(), QStringLiteral("p"));
}

void ProviderTest::enabledThroughThePlatform()
{
    RecordingPlatform platform;
    Provider provider = localProvider(&platform, Base);
    // Removes the lookup recorded during construction, so that the list compared below holds just
    // the two calls made here.
    platform.calls.clear();
    QVERIFY(provider.isEnabled());
    provider.setEnabled(false);
    // One platform call for each operation, in the order made. The extra parentheses keep the
    // macro from splitting its arguments at the comma inside the braces.
    QCOMPARE(platform.calls,
             (QStringList{QStringLiteral("isProviderEnabled"), QStringLiteral("enable")}));
}

void ProviderTest::factoryOperations()
{
    LocalService service;
    QVERIFY(service.listen());
    service.reset();
    // Every job gets the same person record, whatever type it asks for. The test is about the
    // requests and their success, not about the parsed results.
    service.server.routePrefix("/factory/", [](const HttpRequest &) {
        return HttpResponse::ocs("<person><personid>p</personid></person>");
    });
    Provider &provider = service.provider;
    QVERIFY(provider.saveCredentials(QStringLiteral("u"), QStringLiteral("p")));
    const auto url = [&service](const char *name) {
        return service.server.url(QStringLiteral("factory/") + QLatin1String(name));
    };
    // These operations take a complete URL instead of building one from the base. The order here
    // has to match the list of paths below.
    const QList<BaseJob *> jobs{
        provider.doRequestConfig(url("config")),
        provider.doRequestPerson(url("person")),
        provider.doRequestAccountBalance(url("balance")),
        provider.doRequestPersonList(url("persons")),
        provider.doRequestAchievementList(url("achievements")),
        provider.doRequestActivityList(url("activities")),
        provider.doRequestFolderList(url("folders")),
        provider.doRequestMessageList(url("messages")),
        provider.doRequestForumList(url("forums")),
        provider.doRequestTopicList(url("topics")),
    };

    // The jobs run one after another, so the server records their requests in list order.
    for (BaseJob *job : jobs) {
        QVERIFY(job);
        const JobOutcome outcome = runJob(job);
        QVERIFY(outcome.finishedOnce());
        QCOMPARE(outcome.metadata.error(), Metadata::Success);
    }
    const QList<HttpRequest> requests = service.server.requests();
    // Compared before the loop, so that a lost or repeated request is reported as such and not as
    // a wrong path.
    QCOMPARE(requests.size(), jobs.size());
    const QByteArrayList paths{"config",     "person",  "balance",  "persons", "achievements",
                               "activities", "folders", "messages", "forums",  "topics"};
    for (int i = 0; i < requests.size(); ++i) {
        QCOMPARE(requests.at(i).method, QByteArray("GET"));
        // For i = 2 the job made by doRequestAccountBalance() must have asked for
        // "/factory/balance".
        QCOMPARE(requests.at(i).path, "/factory/" + paths.at(i));
        QCOMPARE(requests.at(i).header("User-Agent"), QByteArray("CoreTests/1.5"));
    }
    service.release();
}

// Creates a QCoreApplication before the tests run; the jobs need its event loop, and no GUI is
// involved.
QTEST_GUILESS_MAIN(ProviderTest)
// ProviderManager::providerAdded hands its slots a const Provider &: a shared handle, on which
// every request operation can be called.
void ProviderTest::operationsOnAConstHandle()
{
    LocalService service;
    QVERIFY(service.listen());
    service.reset();
    // The prefix "/" matches any path, which is needed because the first two operations build
    // theirs from the provider's base URL.
    service.server.routePrefix("/", [](const HttpRequest &) {
        return HttpResponse::ocs("<category><id>1</id><name>a</name></category>");
    });
    // The const reference is the point of the test: an operation that was not a const member would
    // fail to compile here.
    const Provider &provider = service.provider;
    const QList<BaseJob *> jobs{
        provider.requestCategories(),
        provider.requestContent(QStringLiteral("7")),
        provider.doRequestConfig(service.server.url(QStringLiteral("own/config"))),
    };
    for (BaseJob *job : jobs) {
        QVERIFY(job);
        QVERIFY(runJob(job).finishedOnce());
    }
    const QList<HttpRequest> requests = service.server.requests();
    QCOMPARE(requests.size(), 3);
    // Only the end is compared, as the part before it comes from the base URL that the service
    // gave its provider.
    QVERIFY(requests.at(0).path.endsWith("/content/categories"));
    QVERIFY(requests.at(1).path.endsWith("/content/data/7"));
    // The whole path is compared here, because a complete URL must be used as given, without the
    // base path in front.
    QCOMPARE(requests.at(2).path, QByteArray("/own/config"));
}

#include "tst_provider.moc"
