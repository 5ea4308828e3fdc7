// QtPlatformDependent: one network access manager per thread, credentials in memory, the fixed
// answers and warnings, and requests handed to Qt unchanged.

#include "jobfixture.h"
#include "qtplatformdependent_p.h"
#include "strictsuite.h"
#include <Sorvane/platformdependent_v3.h>

#include <functional>
#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

// No test connects to this URL: it serves as a credentials key and as the argument of the provider
// functions.
const QUrl Base(QStringLiteral("http://127.0.0.1:1/ocs/v1/"));

/// Runs `work` on a thread of its own and waits for it to end.
void onOtherThread(const std::function<void()> &work)
{
    // QThread::create() makes the thread without starting it, and the unique_ptr deletes it when
    // this function returns. The wait below therefore has to come first, since a QThread must not
    // be destroyed while it runs.
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    // Once the wait succeeds, whatever `work` wrote through captured references can be read by the
    // caller without a lock.
    QVERIFY(thread->wait(10000));
}

/// The manager that a thread of its own gets, handed to the main thread when that thread ends;
/// null unless the thread got the same manager on every call, and one of its own.
QNetworkAccessManager *managerOfOtherThread(QtPlatformDependent &platform)
{
    // Stays null when a check on the other thread fails, which callers can test for. A QVERIFY
    // inside the lambda would return from the lambda alone.
    QNetworkAccessManager *manager = nullptr;
    // Taken before the thread starts, because inside the lambda currentThread() is the new thread.
    QThread *main = QThread::currentThread();
    onOtherThread([&] {
        QNetworkAccessManager *first = platform.networkAccessManager();
        if (platform.networkAccessManager() == first &&
            first->thread() == QThread::currentThread()) {
            manager = first;
        }
        // Installed as the application's own, the platform no longer deletes it when the thread
        // ends: the caller gets it.
        platform.setNetworkAccessManager(first);
        // A QObject can be moved away only from the thread it lives in, so this runs on the new
        // thread, before it ends.
        first->moveToThread(main);
    });
    return manager;
}

} // namespace

// A plugin's platform written to the documented signatures, every one marked override: it
// compiles only when the interface's functions have exactly these signatures.
class DocumentedPlatform : public Sorvane::PlatformDependent
{
public:
    // Filled by isProviderEnabled() and hasCredentials(), whose calls
    // documentedSignaturesOverride() compares in order. The other overrides give a fixed answer
    // and leave no trace here.
    QStringList calls;

    QList<QUrl> defaultProviderFiles() override { return {}; }
    void addToDefaultProviderFiles(const QUrl &) override {}
    void removeFromDefaultProviderFiles(const QUrl &) override {}
    void setProviderEnabled(const QUrl &, bool) override {}
    bool isProviderEnabled(const QUrl &) override
    {
        calls << QStringLiteral("isProviderEnabled");
        return false;
    }
    bool hasCredentials(const QUrl &) override
    {
        calls << QStringLiteral("hasCredentials");
        return false;
    }
    bool loadCredentials(const QUrl &, QString &, QString &) override { return false; }
    bool promptForCredentials(const QUrl &, QString &, QString &) override { return false; }
    bool saveCredentials(const QUrl &, const QString &, const QString &) override { return false; }
    QNetworkReply *get(const QNetworkRequest &) override { return nullptr; }
    QNetworkReply *post(const QNetworkRequest &, QIODevice *) override { return nullptr; }
    QNetworkReply *post(const QNetworkRequest &, const QByteArray &) override { return nullptr; }
    void setNetworkAccessManager(QNetworkAccessManager *) override {}
    QNetworkAccessManager *networkAccessManager() override { return &manager; }

    // Held by value, so the pointer from networkAccessManager() is good for as long as the
    // platform object.
    QNetworkAccessManager manager;
};

// QTest runs the private slots as tests in the order of their declaration, and a slot ending in
// _data supplies the rows for its namesake. Each test builds its platforms as local objects, so no
// manager or credential passes from one test to the next.
class PlatformTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and before each data row.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void documentedSignaturesOverride();
    void managerPerThread();
    void managersLeaveRedirectionsToTheJobs();
    void suppliedManager();
    void nullManagerChangesNothing();
    void ownManagerInstalledAgain();
    void suppliedManagerReplacedIsNotDeleted();
    void destructionLeavesOtherThreadsAlone();
    void credentials();
    void credentialKeysAreExactText();
    void fixedAnswers();
    void readiness();
    void metaObject();
    void requestsPassUnchanged_data();
    void requestsPassUnchanged();
    void repliesBelongToTheCallingThread();
};

void PlatformTest::managerPerThread()
{
    QtPlatformDependent platform;
    QNetworkAccessManager *main = platform.networkAccessManager();
    QVERIFY(main);
    // Asking twice tells a manager that is kept for the thread from one made anew on each call.
    QCOMPARE(platform.networkAccessManager(), main);
    QCOMPARE(main->thread(), QThread::currentThread());

    // The other thread installed this manager as the application's own and moved it here, so this
    // test has to delete it. Being declared after the platform, it goes first.
    const std::unique_ptr<QNetworkAccessManager> other(managerOfOtherThread(platform));
    QVERIFY(other);
    QVERIFY(other.get() != main);
}

void PlatformTest::managersLeaveRedirectionsToTheJobs()
{
    QtPlatformDependent platform;
    QNetworkAccessManager *main = platform.networkAccessManager();
    std::unique_ptr<QNetworkAccessManager> other(managerOfOtherThread(platform));
    // The two managers have different owners: the platform deletes the first, the unique_ptr the
    // second.
    for (QNetworkAccessManager *manager : {main, other.get()}) {
        // Under ManualRedirectPolicy Qt hands a redirect answer back as it came instead of
        // following it.
        QCOMPARE(manager->redirectPolicy(), QNetworkRequest::ManualRedirectPolicy);
        // In milliseconds: a transfer that makes no progress for 30 s is aborted.
        QCOMPARE(manager->transferTimeout(), 30000);
    }
}

void PlatformTest::suppliedManager()
{
    // Declared outside the inner block, so that it outlives the platform and can still be examined
    // after the platform's destructor has run.
    QNetworkAccessManager supplied;
    // Differs from the 30000 that the platform gives its own managers, so an overwritten setting
    // would show.
    supplied.setTransferTimeout(1234);
    // Read from the manager rather than written out, because Qt's default policy differs between
    // major versions.
    const auto policy = supplied.redirectPolicy();
    {
        QtPlatformDependent platform;
        // A QPointer turns null when its object is destroyed, which lets the test see a deletion
        // without touching freed memory.
        QPointer<QNetworkAccessManager> owned = platform.networkAccessManager();
        platform.setNetworkAccessManager(&supplied);
        // No event loop has run since the call above, so the platform's own manager was deleted
        // directly and not by deleteLater().
        QVERIFY(owned.isNull());
        QCOMPARE(platform.networkAccessManager(), &supplied);
        // An application's manager keeps its own settings.
        QCOMPARE(supplied.transferTimeout(), 1234);
        QCOMPARE(supplied.redirectPolicy(), policy);
    }
    // Not deleted by the destructor either: this would be a double deletion under ASan.
    QCOMPARE(supplied.transferTimeout(), 1234);
}

void PlatformTest::nullManagerChangesNothing()
{
    QtPlatformDependent platform;
    QPointer<QNetworkAccessManager> owned = platform.networkAccessManager();
    platform.setNetworkAccessManager(nullptr);
    // Two things could go wrong with null: the manager deleted, or the manager forgotten and
    // replaced by a new one. This check covers the first, the next one the second.
    QVERIFY(!owned.isNull());
    QCOMPARE(platform.networkAccessManager(), owned.data());
}

void PlatformTest::ownManagerInstalledAgain()
{
    QPointer<QNetworkAccessManager> manager;
    {
        QtPlatformDependent platform;
        manager = platform.networkAccessManager();
        // The pointer passed in is the very one the platform holds as its own. Replacing the old
        // manager by deleting it first would destroy the new one too; instead, only the ownership
        // changes hands.
        platform.setNetworkAccessManager(manager);
        QCOMPARE(platform.networkAccessManager(), manager.data());
    }
    // Now the application's: the platform left it alive.
    QVERIFY(!manager.isNull());
    // With the platform gone and ownership given up, the test is the last holder.
    delete manager.data();
}

void PlatformTest::suppliedManagerReplacedIsNotDeleted()
{
    // Both managers are declared before the platform, so the platform is destroyed while they
    // still exist.
    QNetworkAccessManager first;
    QPointer<QNetworkAccessManager> alive(&first);
    QNetworkAccessManager second;
    QtPlatformDependent platform;
    platform.setNetworkAccessManager(&first);
    platform.setNetworkAccessManager(&second);
    // `first` was supplied from outside, so replacing it must only drop the pointer. Compare
    // suppliedManager(), where the manager replaced is the platform's own and is deleted.
    QVERIFY(!alive.isNull());
    QCOMPARE(platform.networkAccessManager(), &second);
}

void PlatformTest::destructionLeavesOtherThreadsAlone()
{
    QPointer<QNetworkAccessManager> main;
    QPointer<QNetworkAccessManager> other;
    {
        QtPlatformDependent platform;
        main = platform.networkAccessManager();
        // The helper installed this manager on its own thread, so it counts as the application's
        // although the platform made it.
        other = managerOfOtherThread(platform);
    }
    // The main thread's manager was never installed by anyone, so it ended with the platform,
    // while the other one survived.
    QVERIFY(main.isNull());
    QVERIFY(!other.isNull());
    delete other.data();
}

void PlatformTest::credentials()
{
    QtPlatformDependent platform;
    // A marker value: a load that finds nothing must return false and leave both strings as they
    // were.
    QString user = QStringLiteral("keep");
    QString password = QStringLiteral("keep");
    QVERIFY(!platform.hasCredentials(Base));
    QVERIFY(!platform.loadCredentials(Base, user, password));
    QCOMPARE(user, QStringLiteral("keep"));
    QCOMPARE(password, QStringLiteral("keep"));

    QVERIFY(platform.saveCredentials(Base, QStringLiteral("u"), QStringLiteral("p")));
    // A second save under the same URL replaces the first, so the load below gives u2 and p2, not
    // u and p.
    QVERIFY(platform.saveCredentials(Base, QStringLiteral("u2"), QStringLiteral("p2")));
    QVERIFY(platform.hasCredentials(Base));
    QVERIFY(platform.loadCredentials(Base, user, password));
    QCOMPARE(user, QStringLiteral("u2"));
    QCOMPARE(password, QStringLiteral("p2"));

    // This platform never asks anyone.
    user = QStringLiteral("keep");
    password = QStringLiteral("keep");
    // Credentials for Base are stored at this point, and still the prompt returns false and does
    // not fill them in.
    QVERIFY(!platform.promptForCredentials(Base, user, password));
    QCOMPARE(user, QStringLiteral("keep"));
    QCOMPARE(password, QStringLiteral("keep"));

    // Credentials live in the object only.
    QtPlatformDependent other;
    QVERIFY(!other.hasCredentials(Base));
}

void PlatformTest::credentialKeysAreExactText()
{
    QtPlatformDependent platform;
    // One entry is saved, then looked up under variants of its URL.
    QVERIFY(platform.saveCredentials(QUrl(QStringLiteral("https://h.example/ocs/")),
                                     QStringLiteral("u"), QStringLiteral("p")));
    QVERIFY(platform.hasCredentials(QUrl(QStringLiteral("https://h.example/ocs/"))));
    // Without the final slash it is another key: a path is not matched by prefix.
    QVERIFY(!platform.hasCredentials(QUrl(QStringLiteral("https://h.example/ocs"))));
    // The scheme is part of the key as well, so what was saved for https is not offered for http.
    QVERIFY(!platform.hasCredentials(QUrl(QStringLiteral("http://h.example/ocs/"))));
    // Texts that QUrl normalises the same way are one key.
    QVERIFY(platform.hasCredentials(QUrl(QStringLiteral("HTTPS://H.EXAMPLE/ocs/"))));
}

void PlatformTest::fixedAnswers()
{
    QtPlatformDependent platform;
    MessageCapture messages;

    // Kept to compare with the list after the add and remove calls, neither of which may change
    // it.
    const QList<QUrl> files = platform.defaultProviderFiles();
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.first().scheme(), QStringLiteral("https"));
    // The macro has to expand to a string literal, because QStringLiteral takes nothing else.
    QCOMPARE(files.first().host(), QStringLiteral(SORVANE_DEFAULT_PROVIDER_HOST));
    QCOMPARE(files.first().path(), QStringLiteral("/ocs/providers.xml"));
    QVERIFY(files.first().isValid());

    platform.removeFromDefaultProviderFiles(Base);
    // Removing is silent. Checking here, between the calls, shows that the two warnings counted
    // below come from the calls after this point.
    QVERIFY(messages.messages().isEmpty());
    platform.addToDefaultProviderFiles(Base);
    platform.setProviderEnabled(Base, false);
    // Asked straight after the attempt to disable the same URL: the answer stays true, and it is
    // true for an empty URL too.
    QVERIFY(platform.isProviderEnabled(Base));
    QVERIFY(platform.isProviderEnabled(QUrl()));
    QCOMPARE(platform.defaultProviderFiles(), files);

    const QList<MessageCapture::Message> written = messages.messages();
    // One warning for adding and one for disabling, in that order. The queries in between wrote
    // nothing.
    QCOMPARE(written.size(), 2);
    QCOMPARE(written.at(0).text,
             QStringLiteral("sorvane-qt does not support default providers yet"));
    QCOMPARE(written.at(1).text,
             QStringLiteral("sorvane-qt does not support disabling of providers yet"));
    for (const MessageCapture::Message &message : written) {
        QCOMPARE(message.type, QtWarningMsg);
        QCOMPARE(message.category, QStringLiteral("velk.sorvane.platform"));
    }
}

void PlatformTest::readiness()
{
    QtPlatformDependent platform;
    // The spy has to be connected before events are processed, or it would miss the emission that
    // is already queued.
    QSignalSpy ready(&platform, &PlatformDependentV3::readyChanged);
    QVERIFY(platform.isReady());
    QCOMPARE(platform.property("ready"), QVariant(true));
    // One emission, queued at construction, arrives from the event loop.
    QCOMPARE(ready.count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 1);
    // A second pass over the event loop shows that the signal is not repeated.
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 1);
}

void PlatformTest::metaObject()
{
    QtPlatformDependent platform;
    // The name is that of the interface, as moc's metaobject gives it for a subclass that has no
    // Q_OBJECT of its own.
    QCOMPARE(platform.metaObject()->className(), "Sorvane::PlatformDependentV3");
    // qt_metacast() returns a void pointer, so it has to point at the PlatformDependentV2 part of
    // the object, which need not start where the object does. The inner cast makes that adjustment
    // before the type is dropped.
    QCOMPARE(platform.qt_metacast("PlatformDependentV2"),
             static_cast<void *>(static_cast<PlatformDependentV2 *>(&platform)));
    QCOMPARE(qobject_cast<PlatformDependentV2 *>(&platform),
             static_cast<PlatformDependentV2 *>(&platform));
    // indexOfProperty() gives -1 for an unknown name, and property(-1) is an invalid
    // QMetaProperty, which the next check catches.
    const QMetaProperty ready =
        platform.metaObject()->property(platform.metaObject()->indexOfProperty("ready"));
    QVERIFY(ready.isValid());
    QVERIFY(!ready.isWritable());
    QCOMPARE(ready.notifySignal().name(), QByteArray("readyChanged"));
}

// `operation` selects the platform function to call, `method` is the HTTP verb that the server
// must then see. Each kind of write comes once with bytes and once with a device.
void PlatformTest::requestsPassUnchanged_data()
{
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");

    // The length is given because the body has a zero byte inside: without it the QByteArray would
    // stop after "a=1&", 4 bytes instead of 6.
    const QByteArray body("a=1&\0b", 6);
    QTest::newRow("get") << QByteArray("get") << QByteArray("GET") << QByteArray();
    QTest::newRow("post bytes") << QByteArray("post bytes") << QByteArray("POST") << body;
    QTest::newRow("post device") << QByteArray("post device") << QByteArray("POST") << body;
    QTest::newRow("put bytes") << QByteArray("put bytes") << QByteArray("PUT") << body;
    QTest::newRow("put device") << QByteArray("put device") << QByteArray("PUT") << body;
    QTest::newRow("delete") << QByteArray("delete") << QByteArray("DELETE") << QByteArray();
}

void PlatformTest::requestsPassUnchanged()
{
    QFETCH(QByteArray, operation);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);

    OcsServer server;
    QVERIFY(server.listen());
    server.route("/probe", HttpResponse::text(200, "done"));
    QtPlatformDependent platform;
    QNetworkRequest request(server.url(QStringLiteral("probe")));
    // One custom header and two that Qt knows by name. All three are looked up again in what the
    // server received.
    request.setRawHeader("X-Probe", "kept");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-probe"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Probe/1"));
    QBuffer device;
    // The buffer has to be open for reading before it is sent and has to outlive the reply that
    // reads from it. The reply is deleted below, while the buffer lasts to the end of the test.
    device.setData(body);
    QVERIFY(device.open(QIODevice::ReadOnly));

    QNetworkReply *reply = nullptr;
    if (operation == "get") {
        reply = platform.get(request);
    } else if (operation == "post bytes") {
        reply = platform.post(request, body);
    } else if (operation == "post device") {
        reply = platform.post(request, &device);
    } else if (operation == "put bytes") {
        reply = platform.put(request, body);
    } else if (operation == "put device") {
        reply = platform.put(request, &device);
    } else {
        reply = platform.deleteResource(request);
    }
    QVERIFY(reply);
    // Still running here, so the spy created below cannot have missed the finished signal.
    QVERIFY(!reply->isFinished());
    QCOMPARE(reply->manager(), platform.networkAccessManager());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Waiting runs the event loop, which the transfer needs to make progress.
    QVERIFY(finished.wait(10000));
    QCOMPARE(reply->readAll(), QByteArray("done"));
    delete reply;

    const HttpRequest sent = server.lastRequest();
    QCOMPARE(sent.method, method);
    QCOMPARE(sent.path, QByteArray("/probe"));
    QCOMPARE(sent.header("X-Probe"), QByteArray("kept"));
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/x-probe"));
    QCOMPARE(sent.header("User-Agent"), QByteArray("Probe/1"));
    // Compares the full length including the zero byte. For GET and DELETE both sides are empty.
    QCOMPARE(sent.body, body);
}

void PlatformTest::repliesBelongToTheCallingThread()
{
    OcsServer server;
    // The main thread blocks in onOtherThread() while the request runs, so a server that needed
    // the main thread's event loop could not answer.
    QVERIFY(server.listenInThread());
    server.route("/probe", HttpResponse::text(200, "done"));
    QtPlatformDependent platform;
    // The results are gathered in locals and checked on the main thread after the other one has
    // ended.
    bool sameThread = false;
    bool ownManager = false;
    QByteArray answer;
    QPointer<QNetworkAccessManager> manager;
    onOtherThread([&] {
        QNetworkReply *reply = platform.get(QNetworkRequest(server.url(QStringLiteral("probe"))));
        sameThread = reply->thread() == QThread::currentThread();
        manager = platform.networkAccessManager();
        ownManager = reply->manager() == manager;
        // A thread made by QThread::create() runs just the function it was given, so the reply
        // needs an event loop started here to deliver its signals.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        answer = reply->readAll();
        // Deleted on the thread it belongs to, and before that thread's manager goes away.
        delete reply;
    });
    QVERIFY(sameThread);
    QVERIFY(ownManager);
    QVERIFY(manager != platform.networkAccessManager());
    QCOMPARE(answer, QByteArray("done"));
    // The thread's manager ended with the thread.
    QVERIFY(manager.isNull());
}

void PlatformTest::documentedSignaturesOverride()
{
    DocumentedPlatform platform;
    // The provider keeps using the platform through the pointer, so the platform is declared first
    // and destroyed last. The empty braces fill the remaining constructor parameters.
    const Sorvane::Provider provider(&platform, QUrl(QStringLiteral("http://ocs.example.org/v1/")),
                                     {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
    // Both answers are false because the overrides return false, which shows that the calls arrive
    // there through the interface.
    QVERIFY(!provider.isEnabled());
    QVERIFY(!provider.hasCredentials());
    // The constructor asked once, the two accessors once each.
    QCOMPARE(platform.calls,
             (QStringList{QStringLiteral("hasCredentials"), QStringLiteral("isProviderEnabled"),
                          QStringLiteral("hasCredentials")}));
}

// Creates a QCoreApplication without any GUI, which the event loops and network requests in these
// tests rely on.
QTEST_GUILESS_MAIN(PlatformTest)
#include "tst_platform.moc"
