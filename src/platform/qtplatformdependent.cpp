/*
 * Serves provider requests with one network access manager per thread, kept in a table that
 * managerLock guards while threads share it. A request first asks networkAccessManager() for the
 * calling thread's manager, which comes from a thread-local copy while that is still current,
 * otherwise from the table, where a missing one is created. GETs then go through cachedGet(), and
 * writes given as bytes through sendWrite(). A manager installed by the application replaces the
 * thread's own and is not deleted here. Credentials are held in a hash for the life of the object.
 */
#include "qtplatformdependent_p.h"

#include "cachepolicy_p.h"
#include "writebody_p.h"

#include "sorvane_debug.h"
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

namespace Sorvane {

namespace {

// The managers this platform creates leave redirections to the jobs, which decide per verb and
// per origin what to follow, and give up on a server that stops sending (Qt's default of 30 s).
QNetworkAccessManager *createManager()
{
    // Without a parent, the manager belongs to the calling thread; ownedManagerThreads records
    // that this platform has to delete it.
    auto *manager = new QNetworkAccessManager;
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setTransferTimeout();
    return manager;
}

// Incremented before use, so the first serial is 1 and the 0 in a fresh LastManager matches no
// platform.
std::atomic<quint64> platformsMade{0};

struct LastManager
{
    quint64 platform = 0;
    quint64 changes = 0;
    QPointer<QNetworkAccessManager> manager;
};
thread_local LastManager lastManager;

} // namespace

QtPlatformDependent::QtPlatformDependent() : serial(++platformsMade)
{
    QThread *thread = QThread::currentThread();
    threadManagers.insert(thread, createManager());
    ownedManagerThreads.insert(thread);
    forgetWhenFinished(thread);
    // Queued, so the signal comes only once the event loop runs, after the creator has had a
    // chance to connect.
    QMetaObject::invokeMethod(this, &PlatformDependentV3::readyChanged, Qt::QueuedConnection);
}

QtPlatformDependent::~QtPlatformDependent()
{
    QThread *thread = QThread::currentThread();
    // A manager the application installed is only forgotten, not deleted.
    if (ownedManagerThreads.contains(thread)) {
        delete threadManagers.value(thread).data();
    }
    threadManagers.remove(thread);
    ownedManagerThreads.remove(thread);
}

// A manager belongs to its thread and dies with it; a QThread created later at the same address
// must get a manager of its own, not the one of a finished thread (whose replies never finish).
void QtPlatformDependent::forgetWhenFinished(QThread *thread)
{
    // One connection per thread is enough, however often its manager is replaced. This method
    // takes no lock itself: managerLock is not recursive and the callers outside the constructor
    // already hold it.
    if (watchedThreads.contains(thread)) {
        return;
    }
    watchedThreads.insert(thread);
    connect(
        thread, &QThread::finished, this,
        [this, thread] {
            // Picked out under the lock but deleted after its release, so no manager is destroyed
            // while other threads wait.
            QNetworkAccessManager *owned = nullptr;
            {
                QMutexLocker locker(&managerLock);
                if (ownedManagerThreads.remove(thread)) {
                    owned = threadManagers.value(thread);
                }
                threadManagers.remove(thread);
                watchedThreads.remove(thread);
                ++managerChanges;
            }
            // Emitted in the finishing thread, where the manager lives.
            delete owned;
        },
        Qt::DirectConnection);
}

QList<QUrl> QtPlatformDependent::defaultProviderFiles()
{
    return {QUrl(QStringLiteral("https://" SORVANE_DEFAULT_PROVIDER_HOST "/ocs/providers.xml"),
                 QUrl::TolerantMode)};
}

void QtPlatformDependent::addToDefaultProviderFiles(const QUrl &url)
{
    Q_UNUSED(url)
    qCWarning(SORVANE_PLATFORM) << "sorvane-qt does not support default providers yet";
}

void QtPlatformDependent::removeFromDefaultProviderFiles(const QUrl &url) { Q_UNUSED(url) }

void QtPlatformDependent::setProviderEnabled(const QUrl &baseUrl, bool enabled)
{
    Q_UNUSED(baseUrl)
    Q_UNUSED(enabled)
    qCWarning(SORVANE_PLATFORM) << "sorvane-qt does not support disabling of providers yet";
}

bool QtPlatformDependent::isProviderEnabled(const QUrl &baseUrl)
{
    Q_UNUSED(baseUrl)
    return true;
}

bool QtPlatformDependent::hasCredentials(const QUrl &baseUrl)
{
    // Every provider a file brings asks: without stored credentials no URL text is needed.
    return !credentials.isEmpty() && credentials.contains(baseUrl.toString());
}

bool QtPlatformDependent::loadCredentials(const QUrl &baseUrl, QString &user, QString &password)
{
    if (!hasCredentials(baseUrl)) {
        return false;
    }
    const auto pair = credentials.value(baseUrl.toString());
    user = pair.first;
    password = pair.second;
    return true;
}

bool QtPlatformDependent::promptForCredentials(const QUrl &baseUrl, QString &user,
                                               QString &password)
{
    Q_UNUSED(baseUrl)
    Q_UNUSED(user)
    Q_UNUSED(password)
    return false;
}

bool QtPlatformDependent::saveCredentials(const QUrl &baseUrl, const QString &user,
                                          const QString &password)
{
    // The key is the URL's exact text: a pair saved with a trailing slash is not found without it.
    // Saving again replaces the earlier pair.
    credentials.insert(baseUrl.toString(), qMakePair(user, password));
    return true;
}

QNetworkReply *QtPlatformDependent::get(const QNetworkRequest &request)
{
    return Internal::cachedGet(networkAccessManager(), request);
}

QNetworkReply *QtPlatformDependent::post(const QNetworkRequest &request, QIODevice *data)
{
    return networkAccessManager()->post(request, data);
}

QNetworkReply *QtPlatformDependent::post(const QNetworkRequest &request, const QByteArray &data)
{
    // The bytes travel in a body that cannot be rewound, so Qt cannot send the POST twice on its
    // own.
    return Internal::sendWrite(networkAccessManager(), "POST", request, data);
}

void QtPlatformDependent::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    if (!manager) {
        return;
    }
    QThread *thread = QThread::currentThread();
    QMutexLocker locker(&managerLock);
    QNetworkAccessManager *current =
        ownedManagerThreads.contains(thread) ? threadManagers.value(thread).data() : nullptr;
    // The application installed the manager this platform had made: only ownership passes to it.
    // The pointer stays the same, so cached answers remain right and managerChanges need not move.
    if (manager == current) {
        ownedManagerThreads.remove(thread);
        return;
    }
    threadManagers.insert(thread, manager);
    ownedManagerThreads.remove(thread);
    ++managerChanges;
    forgetWhenFinished(thread);
    delete current;
}

QNetworkAccessManager *QtPlatformDependent::networkAccessManager()
{
    // Answers without the lock. If another thread's change moves the count from 2 to 3, this
    // thread misses once, finds its unchanged manager in the table and remembers 3.
    if (lastManager.platform == serial &&
        lastManager.changes == managerChanges.load(std::memory_order_acquire)) {
        if (QNetworkAccessManager *manager = lastManager.manager.data()) {
            return manager;
        }
    }
    QThread *thread = QThread::currentThread();
    QMutexLocker locker(&managerLock);
    // Null also when the application deleted the manager it had installed.
    QPointer<QNetworkAccessManager> &manager = threadManagers[thread];
    // Creating one leaves managerChanges alone, since no other thread's answer is affected and
    // this thread's copy is renewed below.
    if (!manager) {
        manager = createManager();
        ownedManagerThreads.insert(thread);
        forgetWhenFinished(thread);
    }
    // Relaxed is enough here because the count is only raised under managerLock, which is held.
    lastManager = {serial, managerChanges.load(std::memory_order_relaxed), manager};
    return manager;
}

QNetworkReply *QtPlatformDependent::deleteResource(const QNetworkRequest &request)
{
    return Internal::sendWrite(networkAccessManager(), "DELETE", request, QByteArray());
}

QNetworkReply *QtPlatformDependent::put(const QNetworkRequest &request, QIODevice *data)
{
    return networkAccessManager()->put(request, data);
}

QNetworkReply *QtPlatformDependent::put(const QNetworkRequest &request, const QByteArray &data)
{
    return Internal::sendWrite(networkAccessManager(), "PUT", request, data);
}

bool QtPlatformDependent::isReady() { return true; }

} // namespace Sorvane
