// The built-in platform's network access managers and the threads they belong to: a thread
// that ends takes its manager with it, so a thread created later, even one whose QThread object
// sits at the same address, sends through a manager of its own.

#include "jobfixture.h"
#include "qtplatformdependent_p.h"
#include "sameplace.h"
#include "strictsuite.h"

#include <new>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTest>
#include <QThread>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

/// Sends `count` GETs of `url` one after another through the platform on the calling thread;
/// how many finished without error within five seconds each.
int getAll(PlatformDependent &platform, const QUrl &url, int count)
{
    int succeeded = 0;
    for (int i = 0; i < count; ++i) {
        QNetworkReply *reply = platform.get(QNetworkRequest(url));
        if (!reply) {
            continue;
        }
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        succeeded += reply->isFinished() && reply->error() == QNetworkReply::NoError;
        delete reply;
    }
    return succeeded;
}

} // namespace

class PlatformThreadsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.listenInThread()); }
    void init()
    {
        Sorvane::Test::failOnUnexpectedWarnings();
        m_server.route("/ping", HttpResponse::text(200, "pong"));
    }
    void threadAtTheAddressOfAFinishedOne();
    void threadsOneAfterAnother();
    void installedManagerDeletedByTheApplication();
    void platformAtTheAddressOfAnEndedOne();

private:
    OcsServer m_server;
};

// The QThread objects are built in the same storage, so each new thread has the address of the
// finished one before it.
void PlatformThreadsTest::threadAtTheAddressOfAFinishedOne()
{
    QtPlatformDependent platform;
    alignas(QThread) unsigned char storage[sizeof(QThread)];
    for (int round = 0; round < 3; ++round) {
        auto *thread = new (storage) QThread;
        thread->start();
        int succeeded = 0;
        {
            QObject context;
            context.moveToThread(thread);
            QMetaObject::invokeMethod(
                &context,
                [&] { succeeded = getAll(platform, m_server.url(QStringLiteral("ping")), 10); },
                Qt::BlockingQueuedConnection);
            thread->quit();
            QVERIFY(thread->wait(10000));
        }
        thread->~QThread();
        QCOMPARE(succeeded, 10);
    }
}

// Threads made and deleted the usual way, many of them, on one platform object.
void PlatformThreadsTest::threadsOneAfterAnother()
{
    QtPlatformDependent platform;
    for (int round = 0; round < 8; ++round) {
        int succeeded = 0;
        std::unique_ptr<QThread> thread(QThread::create(
            [&] { succeeded = getAll(platform, m_server.url(QStringLiteral("ping")), 5); }));
        thread->start();
        QVERIFY(thread->wait(30000));
        QCOMPARE(succeeded, 5);
    }
    QCOMPARE(getAll(platform, m_server.url(QStringLiteral("ping")), 2), 2);
}

// An application may delete the manager it installed; the thread then gets a fresh one of the
// platform's own instead of a dangling pointer.
void PlatformThreadsTest::installedManagerDeletedByTheApplication()
{
    QtPlatformDependent platform;
    auto *installed = new QNetworkAccessManager;
    platform.setNetworkAccessManager(installed);
    QCOMPARE(platform.networkAccessManager(), installed);
    delete installed;
    QVERIFY(platform.networkAccessManager());
    QCOMPARE(getAll(platform, m_server.url(QStringLiteral("ping")), 1), 1);
}

// A platform object made where an ended one was must not be handed the manager the ended one
// used on this thread: here one the application installed, which outlives the platform.
void PlatformThreadsTest::platformAtTheAddressOfAnEndedOne()
{
    QNetworkAccessManager installed;
    SamePlace<sizeof(QtPlatformDependent)> place;
    auto *first = place.make<QtPlatformDependent>();
    first->setNetworkAccessManager(&installed);
    QCOMPARE(first->networkAccessManager(), &installed);
    QCOMPARE(getAll(*first, m_server.url(QStringLiteral("ping")), 1), 1);

    auto *second = place.make<QtPlatformDependent>();
    QCOMPARE(static_cast<void *>(second), static_cast<void *>(first));
    QNetworkAccessManager *own = second->networkAccessManager();
    QVERIFY(own);
    QVERIFY(own != &installed);
    QCOMPARE(second->networkAccessManager(), own);
    QCOMPARE(getAll(*second, m_server.url(QStringLiteral("ping")), 1), 1);
}

QTEST_GUILESS_MAIN(PlatformThreadsTest)
#include "tst_platformthreads.moc"
