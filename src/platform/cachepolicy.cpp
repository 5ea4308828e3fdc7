#include "cachepolicy.h"
#include "cachepolicy_p.h"

#include "credentialattributes_p.h"

#include <atomic>

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>

namespace Sorvane {

namespace {

QMutex policyLock;
CachePolicy currentPolicy;
/// currentPolicy.isEnabled(), read without the lock: most applications never enable the cache,
/// and every GET asks.
std::atomic<bool> currentPolicyEnabled{false};

QString directoryOf(const CachePolicy &policy)
{
    return policy.directory().isEmpty()
               ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                     QLatin1String("/sorvane-http")
               : policy.directory();
}

// Qt's cache knows entries by URL alone, so the answers of one URL for two users would share one
// entry. This cache keeps each user's entries under a URL of their own (the user part of the URL
// holds a digest of the user name; the URL on the wire is untouched). Qt asks the cache with the
// request's URL only, so the requests in flight tell whose URL it is: while two users wait for
// the same URL, neither is served from nor stored in the cache.
class UserSeparatedCache : public QNetworkDiskCache
{
public:
    UserSeparatedCache(const QString &directory, qint64 maximumSize) : m_directory(directory)
    {
        setCacheDirectory(directory);
        setMaximumCacheSize(maximumSize);
    }

    /// The folder as the policy named it.
    QString directory() const { return m_directory; }

    static QString keyOf(const QNetworkRequest &request)
    {
        const QString user = request.attribute(Internal::UserAttribute).toString();
        if (user.isEmpty()) {
            return QString();
        }
        return QLatin1String("user-") +
               QString::fromLatin1(
                   QCryptographicHash::hash(user.toUtf8(), QCryptographicHash::Sha256).toHex());
    }

    /// A request of the user with `key` waits for `url` from now on.
    void add(const QUrl &url, const QString &key)
    {
        m_pending[url].append(key);
        if (!key.isEmpty()) {
            m_keys.insert(key);
        }
    }
    /// ... until its reply is gone.
    void releaseWith(QNetworkReply *reply, const QUrl &url, const QString &key)
    {
        if (!reply) {
            release(url, key);
            return;
        }
        QObject::connect(reply, &QObject::destroyed, this, [this, url, key] { release(url, key); });
    }

    QNetworkCacheMetaData metaData(const QUrl &url) override
    {
        bool known = false;
        const QUrl stored = storedUrl(url, known);
        if (!known) {
            return QNetworkCacheMetaData();
        }
        QNetworkCacheMetaData data = QNetworkDiskCache::metaData(stored);
        if (data.isValid()) {
            data.setUrl(url);
        }
        return data;
    }
    void updateMetaData(const QNetworkCacheMetaData &metaData) override
    {
        bool known = false;
        const QUrl stored = storedUrl(metaData.url(), known);
        if (known) {
            QNetworkCacheMetaData data = metaData;
            data.setUrl(stored);
            QNetworkDiskCache::updateMetaData(data);
        }
    }
    QIODevice *data(const QUrl &url) override
    {
        bool known = false;
        const QUrl stored = storedUrl(url, known);
        return known ? QNetworkDiskCache::data(stored) : nullptr;
    }
    bool remove(const QUrl &url) override
    {
        // Qt drops the entry of a URL that a write went to: every user's entry goes.
        bool removed = QNetworkDiskCache::remove(url);
        for (const QString &key : std::as_const(m_keys)) {
            QUrl stored = url;
            stored.setUserName(key);
            removed = QNetworkDiskCache::remove(stored) || removed;
        }
        return removed;
    }
    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override
    {
        bool known = false;
        const QUrl stored = storedUrl(metaData.url(), known);
        if (!known) {
            return nullptr;
        }
        QNetworkCacheMetaData data = metaData;
        data.setUrl(stored);
        return QNetworkDiskCache::prepare(data);
    }

private:
    // The URL under which the one user waiting for `url` keeps it; `known` is false when nobody
    // or more than one user waits for it.
    QUrl storedUrl(const QUrl &url, bool &known) const
    {
        const QStringList keys = m_pending.value(url);
        known = !keys.isEmpty() && keys.count(keys.constFirst()) == keys.size();
        if (!known || keys.constFirst().isEmpty()) {
            return url;
        }
        QUrl stored = url;
        stored.setUserName(keys.constFirst());
        return stored;
    }

    void release(const QUrl &url, const QString &key)
    {
        auto it = m_pending.find(url);
        if (it != m_pending.end()) {
            it->removeOne(key);
            if (it->isEmpty()) {
                m_pending.erase(it);
            }
        }
    }

    QString m_directory;
    QHash<QUrl, QStringList> m_pending;
    /// The users whose entries this cache has seen.
    QSet<QString> m_keys;
};

QNetworkReply *uncachedGet(QNetworkAccessManager *manager, const QNetworkRequest &request)
{
    if (!dynamic_cast<UserSeparatedCache *>(manager->cache())) {
        return manager->get(request);
    }
    // A cache set up earlier stays, unused.
    QNetworkRequest uncached = request;
    uncached.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                          QNetworkRequest::AlwaysNetwork);
    uncached.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return manager->get(uncached);
}

} // namespace

CachePolicy CachePolicy::standard()
{
    CachePolicy policy;
    policy.setEnabled(true);
    return policy;
}

void CachePolicy::setDefaultPlatformPolicy(const CachePolicy &policy)
{
    QMutexLocker locker(&policyLock);
    currentPolicy = policy;
    currentPolicyEnabled.store(policy.isEnabled(), std::memory_order_release);
}

CachePolicy CachePolicy::defaultPlatformPolicy()
{
    QMutexLocker locker(&policyLock);
    return currentPolicy;
}

namespace Internal {

QNetworkReply *cachedGet(QNetworkAccessManager *manager, const QNetworkRequest &request)
{
    if (!currentPolicyEnabled.load(std::memory_order_acquire)) {
        return uncachedGet(manager, request);
    }
    const CachePolicy policy = CachePolicy::defaultPlatformPolicy();
    if (!policy.isEnabled()) {
        return uncachedGet(manager, request);
    }
    auto *cache = dynamic_cast<UserSeparatedCache *>(manager->cache());
    const QString directory = directoryOf(policy);
    if (!cache || cache->directory() != directory ||
        cache->maximumCacheSize() != policy.maximumSize()) {
        cache = new UserSeparatedCache(directory, policy.maximumSize());
        manager->setCache(cache);
    }
    // Registered before Qt looks into the cache, which it does while get() runs.
    const QString key = UserSeparatedCache::keyOf(request);
    cache->add(request.url(), key);
    QNetworkReply *reply = manager->get(request);
    cache->releaseWith(reply, request.url(), key);
    return reply;
}

} // namespace Internal

} // namespace Sorvane
