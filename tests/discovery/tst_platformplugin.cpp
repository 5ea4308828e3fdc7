// The choice of the platform object, and the manager and its jobs on a platform plugin: the
// test-only "sorvane_telvo" plugins of ./plugins, picked through the library path.

#include "discoverytest.h"
#include "jobfixture.h"
#include "ocsserver.h"
#include "qtplatformdependent_p.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/listjob.h>
#include <Sorvane/providermanager.h>

#include <optional>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Sorvane;
using LocalOcs::HttpResponse;
using LocalOcs::OcsServer;
using Sorvane::Test::ManagerLog;
using Sorvane::Test::providerEntry;

namespace {

// Calls the plugin's method by name, as the suite knows the plugin only as a QObject. Both live in
// one thread, so the call is direct, and readyChanged() is emitted before this returns, even when
// the value stays the same. Only the third-revision build has the method.
void setReady(QObject *plugin, bool ready)
{
    QMetaObject::invokeMethod(plugin, "setReady", Q_ARG(bool, ready));
}

// A list that only the plugin can answer, once choice() has planted it there; getting it back
// proves which platform the manager runs on.
const QList<QUrl> MarkerFiles{QUrl(QStringLiteral("https://telvo.example/ocs/providers.xml"))};

} // namespace

// Runs real managers on a plugin that each test picks with usePlugins() before it creates the
// manager. The plugin objects outlive the single test and are reset on each pick, while the server
// and the file folder are new for every test and data row.
class TestPlatformPlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void cleanupTestCase();

    void choice_data();
    void choice();
    void defaultFileEdits();
    void loadDefaultProviders_data();
    void loadDefaultProviders();
    void notReadyPlatformWaits();
    void prompting_data();
    void prompting();
    void downloadNotSent();
    void promptedJob_data();
    void promptedJob();
    void loadDefaultProvidersTwice();

private:
    QObject *usePlugins(const QString &folder);

    // Plugin root objects met so far, deleted in cleanupTestCase(). It is a set because loading
    // the same plugin file again yields the same object, which must be deleted just once.
    QSet<QObject *> m_plugins;
    // Renewed by init(), so that routes, required logins and request counts of one row do not
    // reach the next.
    std::unique_ptr<OcsServer> m_server;
    std::unique_ptr<Test::ProviderFiles> m_files;
};

// Runs before every data row too. A test that provokes a warning on purpose has to announce it
// with ignoreMessage() before the warning comes.
void TestPlatformPlugin::init()
{
    Sorvane::Test::failOnUnexpectedWarnings();

    m_files = std::make_unique<Test::ProviderFiles>();
    m_server = std::make_unique<OcsServer>();
    // A failure here makes Qt Test skip the test function, so the tests can build server addresses
    // without checking again.
    QVERIFY(m_server->listen());
}

// Managers are locals of the test functions and already gone here; the plugin object with its
// network access manager stays until cleanupTestCase().
void TestPlatformPlugin::cleanup()
{
    m_server.reset();
    m_files.reset();
}

// Makes `folder` the only place where plugins are looked for, and returns the plugin found there
// (null when none loads), ready for a test of its own.
QObject *TestPlatformPlugin::usePlugins(const QString &folder)
{
    // Replaces the whole search list, the application's own folders included, so "v2" leaves just
    // TELVO_PLUGIN_DIR/v2. It has to happen before a manager is created, or that manager would
    // choose its platform from the previous test's folder.
    QCoreApplication::setLibraryPaths({QStringLiteral(TELVO_PLUGIN_DIR "/") + folder});
    // The temporary loader does not unload the plugin when it goes, so the root object stays valid
    // after this statement.
    QObject *plugin = QPluginLoader(QStringLiteral("sorvane_telvo")).instance();
    // The plugin without the platform interface has no reset() either, and invoking a missing
    // method by name logs a warning. For the third revision the reset also means not ready again.
    if (plugin && plugin->metaObject()->indexOfMethod("reset()") >= 0) {
        QMetaObject::invokeMethod(plugin, "reset");
    }
    // A null pointer may go in as well, when the folder holds no plugin; deleting it later does
    // nothing.
    m_plugins.insert(plugin);
    return plugin;
}

// Qt's loader would destroy the root objects only after the application is gone, when their
// network access managers can no longer wind down; they go while the event loop is still there.
void TestPlatformPlugin::cleanupTestCase()
{
    qDeleteAll(m_plugins);
    // The pointers dangle after the deletion, so none may stay behind.
    m_plugins.clear();
    // Objects released with deleteLater() are otherwise destroyed only by a running event loop,
    // and none runs after this point. The null receiver delivers the pending deletions of all
    // objects in this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestPlatformPlugin::choice_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<ProviderManager::ProviderFlags>("flags");
    // Whether the manager is expected to answer with the plugin's list rather than that of
    // QtPlatformDependent.
    QTest::addColumn<bool>("usesPlugin");

    QTest::newRow("second-revision plugin")
        << QStringLiteral("v2") << ProviderManager::ProviderFlags() << true;
    // The plugin is not ready in this row, as reset() leaves it so; being chosen and naming its
    // default files does not depend on readiness.
    QTest::newRow("third-revision plugin")
        << QStringLiteral("v3") << ProviderManager::ProviderFlags() << true;
    // The plugin is there and loads, yet the flag keeps the manager from using it. The enumerator
    // is wrapped because a value streamed into a row must have exactly the column's type.
    QTest::newRow("default platform only")
        << QStringLiteral("v2")
        << ProviderManager::ProviderFlags(ProviderManager::DefaultPlatformOnly) << false;
    QTest::newRow("plugin without the interface")
        << QStringLiteral("nointerface") << ProviderManager::ProviderFlags() << false;
    QTest::newRow("no plugin") << QStringLiteral("none") << ProviderManager::ProviderFlags()
                               << false;
}

void TestPlatformPlugin::choice()
{
    QFETCH(QString, folder);
    QFETCH(ProviderManager::ProviderFlags, flags);
    QFETCH(bool, usesPlugin);

    // No check for null, as the "no plugin" row expects it. If a plugin were missing in a row that
    // needs one, the comparison below would fail, since the marker list could not come back. On
    // the plugin without the interface this merely sets a dynamic property.
    if (QObject *plugin = usePlugins(folder)) {
        plugin->setProperty("defaultFiles", QVariant::fromValue(MarkerFiles));
    }
    ProviderManager manager(flags);
    // Each platform names its own default provider files.
    QCOMPARE(manager.defaultProviderFiles(),
             usesPlugin ? MarkerFiles : QtPlatformDependent().defaultProviderFiles());
}

void TestPlatformPlugin::defaultFileEdits()
{
    QObject *plugin = usePlugins(QStringLiteral("v2"));
    // The check stands in the test and not in usePlugins(), because a failing QVERIFY returns only
    // from the function it is written in.
    QVERIFY(plugin);
    const QUrl file =
        m_files->write(QStringLiteral("extra.xml"),
                       providerEntry(QUrl(QStringLiteral("http://a/")), QStringLiteral("A")));

    ProviderManager manager;
    ManagerLog log(manager);
    // The results are compared without running the event loop: the platform must have been told,
    // and the local file read, by the time the call returns.
    manager.addProviderFileToDefaultProviders(file);
    QCOMPARE(plugin->property("addedFiles").value<QList<QUrl>>(), QList<QUrl>{file});
    QCOMPARE(log.lines,
             (QStringList{QStringLiteral("added http://a/ A"), QStringLiteral("loaded")}));

    // Only the platform's list changes: the provider read from the file stays.
    manager.removeProviderFileFromDefaultProviders(file);
    // The plugin merely records both edits and leaves its own default list alone, so these
    // properties show exactly which addresses the manager handed over.
    QCOMPARE(plugin->property("removedFiles").value<QList<QUrl>>(), QList<QUrl>{file});
    QCOMPARE(manager.providerFor(file).name(), QStringLiteral("A"));
}

void TestPlatformPlugin::loadDefaultProviders_data()
{
    QTest::addColumn<QStringList>("files"); // "local N" or "remote N"
    QTest::addColumn<QStringList>("announced");

    // Even with nothing to read, the application is told once that loading is over.
    QTest::newRow("none") << QStringList() << QStringList{QStringLiteral("loaded")};
    // Read during the loading slot, each followed by the signal, and the slot ends with it.
    QTest::newRow("two local files")
        << QStringList{QStringLiteral("local 1"), QStringLiteral("local 2")}
        << QStringList{QStringLiteral("added L1"), QStringLiteral("loaded"),
                       QStringLiteral("added L2"), QStringLiteral("loaded"),
                       QStringLiteral("loaded")};
    // A pending download takes over the closing signal: the loading slot ends without one, and the
    // single "loaded" follows the download.
    QTest::newRow("one remote file")
        << QStringList{QStringLiteral("remote 1")}
        << QStringList{QStringLiteral("added R1"), QStringLiteral("loaded")};
    // The local file is read while nothing is pending, so it gets its own "loaded"; the slot's
    // closing one is left to the download, which makes two instead of three.
    QTest::newRow("local, then remote")
        << QStringList{QStringLiteral("local 1"), QStringLiteral("remote 1")}
        << QStringList{QStringLiteral("added L1"), QStringLiteral("loaded"),
                       QStringLiteral("added R1"), QStringLiteral("loaded")};
    // While the download is pending, the local file's reading does not count as the end.
    QTest::newRow("remote, then local")
        << QStringList{QStringLiteral("remote 1"), QStringLiteral("local 1")}
        << QStringList{QStringLiteral("added L1"), QStringLiteral("added R1"),
                       QStringLiteral("loaded")};
}

void TestPlatformPlugin::loadDefaultProviders()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, announced);

    QObject *plugin = usePlugins(QStringLiteral("v2"));
    QVERIFY(plugin);
    QList<QUrl> urls;
    for (const QString &file : files) {
        // Splits at the space: "remote 1" gives the kind "remote" and the number "1", hence the
        // name "R1" and a document served as /1.xml. A local file of that number is written as
        // 1.xml.
        const QString kind = file.section(QLatin1Char(' '), 0, 0);
        const QString number = file.section(QLatin1Char(' '), 1);
        const QByteArray name = (kind == u"local" ? "L" : "R") + number.toLatin1();
        const QByteArray document = providerEntry("http://" + name + "/", name);
        if (kind == u"local") {
            urls << m_files->write(number + QStringLiteral(".xml"), document);
        } else {
            m_server->route("/" + number.toLatin1() + ".xml", HttpResponse::text(200, document));
            urls << m_server->url(number + QStringLiteral(".xml"));
        }
    }
    // Set before loadDefaultProviders(), and in the order of the row, on which the expected
    // signals depend.
    plugin->setProperty("defaultFiles", QVariant::fromValue(urls));

    ProviderManager manager;
    // Logs names without base URLs, which keeps the expected lines of the rows short; ManagerLog
    // would add the address.
    QStringList lines;
    connect(&manager, &ProviderManager::providerAdded, this,
            [&](const Provider &provider) { lines << QStringLiteral("added ") + provider.name(); });
    connect(&manager, &ProviderManager::defaultProvidersLoaded, this,
            [&] { lines << QStringLiteral("loaded"); });
    manager.loadDefaultProviders();
    // Nothing is read before control returns to the event loop.
    QCOMPARE(lines, QStringList());
    // This passes at the first moment the lines match, so a surplus signal still queued would go
    // unseen. The extra passes and the second comparison catch it, for instance a second "loaded"
    // after a lone download.
    QTRY_COMPARE(lines, announced);
    Test::runQueuedEvents();
    QCOMPARE(lines, announced);
}

void TestPlatformPlugin::notReadyPlatformWaits()
{
    QObject *plugin = usePlugins(QStringLiteral("v3"));
    QVERIFY(plugin);
    // reset() has already left the plugin not ready; the call states the precondition of the test
    // where it matters.
    setReady(plugin, false);
    const QUrl baseUrl = m_server->url(QStringLiteral("ocs/v1/"));
    m_server->route("/ocs/v1/content/categories",
                    HttpResponse::ocs("<category><id>7</id><name>Tools</name></category>"));
    // The default file names the same base URL as the text below but another name, so "D" in the
    // log can come only from the file and "Text" only from the string.
    plugin->setProperty("defaultFiles", QVariant::fromValue(QList<QUrl>{m_files->write(
                                            QStringLiteral("default.xml"),
                                            providerEntry(baseUrl, QStringLiteral("D")))}));

    ProviderManager manager;
    ManagerLog log(manager);
    manager.loadDefaultProviders();
    // Text needs no platform to be read, so its provider is there at once, and the next line can
    // ask it for a job although the platform is not ready.
    manager.addProviderFromXml(QString::fromUtf8(providerEntry(baseUrl, QStringLiteral("Text"))));
    ListJob<Category> *job = manager.providerByUrl(baseUrl).requestCategories();
    QVERIFY(job);
    // Stays without a value until the job finishes, which tells "not finished" apart from
    // "finished with an empty list".
    std::optional<QList<Category>> categories;
    connect(job, &BaseJob::finished, this, [&] { categories = job->itemList(); });
    job->start();

    Test::runQueuedEvents();
    QCOMPARE(log.lines, (QStringList{QStringLiteral("added %1 Text").arg(baseUrl.toString()),
                                     QStringLiteral("loaded")}));
    // The job has been started but must not have reached get(); the server count confirms that
    // nothing went out another way.
    QCOMPARE(plugin->property("gets").toInt(), 0);
    QCOMPARE(m_server->requestCount(), 0);

    // Emits readyChanged(), which must release both the held job and the postponed default files.
    setReady(plugin, true);
    QTRY_VERIFY(categories.has_value());
    QCOMPARE(categories->size(), 1);
    QCOMPARE(categories->first().name(), QStringLiteral("Tools"));
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(m_server->lastRequest().path, QByteArray("/ocs/v1/content/categories"));
    // Just the job's request counts here: the default file is on disk and is not fetched through
    // get().
    QCOMPARE(plugin->property("gets").toInt(), 1);
    // The default file is read only now, from the event loop, and ends the loading slot.
    QTRY_COMPARE(log.lines.mid(2),
                 (QStringList{QStringLiteral("added %1 D").arg(baseUrl.toString()),
                              QStringLiteral("loaded"), QStringLiteral("loaded")}));
}

void TestPlatformPlugin::prompting_data()
{
    QTest::addColumn<QString>("storedPassword"); // null: nothing stored
    QTest::addColumn<bool>("suppressed");
    QTest::addColumn<QString>("promptPassword"); // null: the user gives no answer
    QTest::addColumn<int>("prompts");
    // Credentials in the order they reached the server, "-" for a request without any. Each row
    // starts with "-", because a pair is sent only after the server has asked for one.
    QTest::addColumn<QList<QByteArray>>("sent");

    QTest::newRow("nothing stored, the user answers")
        << QString() << false << QStringLiteral("wonder") << 1
        << QList<QByteArray>{"-", "alice:wonder"};
    // The null password leaves the plugin without a prompt user, so promptForCredentials() counts
    // the question and returns false: one prompt, and no second request.
    QTest::newRow("nothing stored, the user declines")
        << QString() << false << QString() << 1 << QList<QByteArray>{"-"};
    QTest::newRow("nothing stored, suppressed")
        << QString() << true << QStringLiteral("wonder") << 0 << QList<QByteArray>{"-"};
    // The stored pair goes first and the user is asked only after it is refused, so three requests
    // come with one prompt.
    QTest::newRow("stored credentials rejected, the user answers")
        << QStringLiteral("wrong") << false << QStringLiteral("wonder") << 1
        << QList<QByteArray>{"-", "alice:wrong", "alice:wonder"};
    QTest::newRow("stored credentials rejected, suppressed")
        << QStringLiteral("wrong") << true << QStringLiteral("wonder") << 0
        << QList<QByteArray>{"-", "alice:wrong"};
    // Suppression rules out asking the user, not the use of stored credentials.
    QTest::newRow("stored credentials accepted") << QStringLiteral("wonder") << true << QString()
                                                 << 0 << QList<QByteArray>{"-", "alice:wonder"};
}

void TestPlatformPlugin::prompting()
{
    QFETCH(QString, storedPassword);
    QFETCH(bool, suppressed);
    QFETCH(QString, promptPassword);
    QFETCH(int, prompts);
    QFETCH(QList<QByteArray>, sent);

    QObject *plugin = usePlugins(QStringLiteral("v2"));
    QVERIFY(plugin);
    if (!promptPassword.isNull()) {
        plugin->setProperty("promptUser", QStringLiteral("alice"));
        plugin->setProperty("promptPassword", promptPassword);
    }
    const QUrl baseUrl = m_server->url(QStringLiteral("private/"));
    const QUrl fileUrl = m_server->url(QStringLiteral("private/providers.xml"));
    const QUrl location = m_server->url(QStringLiteral("private/ocs/v1/"));
    m_server->route("/private/providers.xml",
                    HttpResponse::text(200, providerEntry(location, QStringLiteral("P"))));
    m_server->requireBasicAuth("/private/", "alice", "wonder");

    ProviderManager manager;
    manager.setAuthenticationSuppressed(suppressed);
    // The provider's base URL covers the address of the file, so the file's challenge belongs to
    // this provider: a failure is expected to name it in the "missing" line. It is added before
    // the log is attached, which keeps its own signals out of the comparison.
    manager.addProviderFromXml(
        QString::fromUtf8(providerEntry(baseUrl, QStringLiteral("Private"))));
    if (!storedPassword.isNull()) {
        // Goes through the manager to the plugin's saveCredentials() and so needs the provider
        // added above. The plugin keeps the pair in memory until the next reset().
        manager.providerByUrl(baseUrl).saveCredentials(QStringLiteral("alice"), storedPassword);
    }
    // The last pair sent decides the outcome: "alice:wonder" is what the server requires, so a row
    // ending in "-" or "alice:wrong" must fail.
    const bool accepted = sent.constLast() == "alice:wonder";
    // Has to be announced before the request runs, and Qt Test also fails the test if the message
    // does not come. More than one entry means a pair was sent and refused, as in "-",
    // "alice:wrong"; a lone "-" means there was none to send.
    if (!accepted) {
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(sent.size() > 1 ? Test::refusedWarning(fileUrl)
                                                        : Test::missingWarning(fileUrl)));
    }
    ManagerLog log(manager);
    manager.addProviderFile(fileUrl);

    // Success and failure both give two lines, so one wait serves every row.
    QTRY_COMPARE(log.lines.size(), 2);
    QCOMPARE(log.lines, accepted
                            ? (QStringList{QStringLiteral("added %1 P").arg(location.toString()),
                                           QStringLiteral("loaded")})
                            : (QStringList{QStringLiteral("missing %1").arg(baseUrl.toString()),
                                           QStringLiteral("failed %1 AuthenticationRequiredError")
                                               .arg(fileUrl.toString())}));
    QCOMPARE(plugin->property("prompts").toInt(), prompts);
    QCOMPARE(Test::credentialsSent(*m_server), sent);
}

// A platform that sends nothing for a provider file: the file is reported as not loaded, from
// the event loop, and nothing else happens.
void TestPlatformPlugin::downloadNotSent()
{
    QObject *plugin = usePlugins(QStringLiteral("v2"));
    QVERIFY(plugin);
    plugin->setProperty("sendsNothing", true);
    ProviderManager manager;
    Test::ManagerLog log(manager);
    const QUrl file = m_server->url(QStringLiteral("providers.xml"));

    manager.addProviderFile(file);
    // The failure must not be signalled from inside addProviderFile(), where a caller might not
    // expect it yet.
    QVERIFY(log.lines.isEmpty());
    QTRY_COMPARE(log.lines,
                 QStringList{QStringLiteral("failed %1 UnknownNetworkError").arg(file.toString())});
    // The plugin counts the call before it returns null, so 1 shows that the manager did ask and
    // did not try again.
    QCOMPARE(plugin->property("gets").toInt(), 1);
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(manager.providers().isEmpty());
}

void TestPlatformPlugin::promptedJob_data()
{
    QTest::addColumn<QString>("promptPassword"); // null: the user gives no answer
    QTest::addColumn<Metadata::Error>("error");
    // Can exceed the number of pairs sent. With "guess", the first prompt supplies the pair, the
    // server refuses it, and the second prompt brings the same pair, which is not sent again: two
    // prompts, one pair.
    QTest::addColumn<int>("prompts");
    QTest::addColumn<QList<QByteArray>>("sent");

    QTest::newRow("the user answers") << QStringLiteral("wonder") << Metadata::Success << 1
                                      << QList<QByteArray>{"-", "alice:wonder"};
    // The same wrong pair, prompted again and again, is sent once: the request ends.
    QTest::newRow("the user answers wrongly") << QStringLiteral("guess") << Metadata::TransportError
                                              << 2 << QList<QByteArray>{"-", "alice:guess"};
    QTest::newRow("the user declines")
        << QString() << Metadata::TransportError << 1 << QList<QByteArray>{"-"};
}

// A job without credentials of its own under a prompting platform: today's overwrote the
// prompted pair with its own empty one, and the two answered each other for ever.
void TestPlatformPlugin::promptedJob()
{
    QFETCH(QString, promptPassword);
    QFETCH(Metadata::Error, error);
    QFETCH(int, prompts);
    QFETCH(QList<QByteArray>, sent);

    QObject *plugin = usePlugins(QStringLiteral("v2"));
    QVERIFY(plugin);
    // Null rather than empty is the mark for no answer; without a prompt user the plugin declines.
    if (!promptPassword.isNull()) {
        plugin->setProperty("promptUser", QStringLiteral("alice"));
        plugin->setProperty("promptPassword", promptPassword);
    }
    const QUrl baseUrl = m_server->url(QStringLiteral("ocs/v1/"));
    m_server->route("/ocs/v1/content/categories",
                    HttpResponse::ocs("<category><id>7</id><name>Tools</name></category>"));
    m_server->requireBasicAuth("/ocs/v1/", "alice", "wonder");

    ProviderManager manager;
    manager.addProviderFromXml(QString::fromUtf8(providerEntry(baseUrl, QStringLiteral("P"))));
    // Only the declined prompt is expected to log a warning. The refused guess announces none
    // here, and is checked through the job's metadata instead.
    if (promptPassword.isNull()) {
        QTest::ignoreMessage(QtWarningMsg, qPrintable(Test::missingWarning(m_server->url(
                                               QStringLiteral("ocs/v1/content/categories")))));
    }
    ListJob<Category> *job = manager.providerByUrl(baseUrl).requestCategories();
    QVERIFY(job);
    std::optional<Metadata> metadata;
    // Connected before start(), and the metadata is copied while the signal is handled, so the
    // checks below do not touch the job again.
    connect(job, &BaseJob::finished, this, [&] { metadata = job->metadata(); });
    job->start();
    QTRY_VERIFY(metadata.has_value());

    QCOMPARE(metadata->error(), error);
    // Both failures end with the server's 401; the start of the text tells whether no pair was
    // available or one was refused.
    if (error != Metadata::Success) {
        QCOMPARE(metadata->statusCode(), 401);
        QVERIFY(metadata->statusString().startsWith(promptPassword.isNull()
                                                        ? QStringLiteral("Authentication required")
                                                        : QStringLiteral("Authentication failed")));
    }
    QCOMPARE(plugin->property("prompts").toInt(), prompts);
    QCOMPARE(Test::credentialsSent(*m_server), sent);
}

// However often the application asks before the platform is ready, the files are read once.
void TestPlatformPlugin::loadDefaultProvidersTwice()
{
    QObject *plugin = usePlugins(QStringLiteral("v3"));
    QVERIFY(plugin);
    setReady(plugin, false);
    const QUrl baseUrl = m_server->url(QStringLiteral("ocs/v1/"));
    plugin->setProperty("defaultFiles", QVariant::fromValue(QList<QUrl>{m_files->write(
                                            QStringLiteral("default.xml"),
                                            providerEntry(baseUrl, QStringLiteral("D")))}));

    ProviderManager manager;
    ManagerLog log(manager);
    for (int call = 0; call < 3; ++call) {
        manager.loadDefaultProviders();
    }
    Test::runQueuedEvents();
    // Not even "loaded" may come while the platform is not ready, or the application would take
    // the list for complete.
    QCOMPARE(log.lines, QStringList());
    setReady(plugin, true);
    // Running the queued events is enough, as the only default file is on disk and no download has
    // to be awaited.
    Test::runQueuedEvents();
    // One "loaded" belongs to the file and one to the end of the loading slot. Had the three calls
    // each led to a reading, further lines would follow and the exact comparison would fail.
    QCOMPARE(log.lines, (QStringList{QStringLiteral("added %1 D").arg(baseUrl.toString()),
                                     QStringLiteral("loaded"), QStringLiteral("loaded")}));
}

QTEST_MAIN(TestPlatformPlugin)
#include "tst_platformplugin.moc"
