#include "cachepolicy.h"
#include "cachepolicy_p.h"

#include "credentialattributes_p.h"

#include <atomic>

#include <memory>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QRecursiveMutex>
#include <QSaveFile>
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

// One lock per cache folder in the process: each thread's manager has a cache of its own (Qt
// makes a cache belong to one manager), and caches on one folder that trimmed it each on its own
// would remove each other's files.
// Each cache holds its folder's lock, so a lock lives as long as the last cache on its folder,
// even one that outlives the table at the end of the process.
std::shared_ptr<QRecursiveMutex> folderLock(const QString &directory)
{
    static QMutex tableLock;
    static QHash<QString, std::weak_ptr<QRecursiveMutex>> locks;
    QMutexLocker locker(&tableLock);
    std::weak_ptr<QRecursiveMutex> &entry = locks[directory];
    std::shared_ptr<QRecursiveMutex> lock = entry.lock();
    if (!lock) {
        lock = std::make_shared<QRecursiveMutex>();
        entry = lock;
    }
    return lock;
}

// The salt of a cache folder, made once and kept in the folder, so that an identity keeps its
// entries across processes without its password being derivable from the folder's file names.
QByteArray folderSalt(const QString &directory)
{
    QDir().mkpath(directory);
    QFile file(directory + QLatin1String("/identity-salt"));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray salt = file.readAll();
        if (salt.size() >= 16) {
            return salt;
        }
        file.close();
    }
    QByteArray salt(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          salt.size() / 4);
    QSaveFile out(directory + QLatin1String("/identity-salt"));
    if (out.open(QIODevice::WriteOnly)) {
        out.write(salt);
        out.commit();
    }
    return salt;
}

// The length of the body an entry was stored with, where Qt keeps no reliable one.
constexpr auto StoredLengthAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 4);

// Qt's cache knows entries by URL alone, so the answers of one URL for two identities would share
// one entry. This cache keeps each identity's entries under a URL of their own: the user part of
// the URL holds a digest, salted per folder, of the credentials the request really carries (its
// Authorization header); the URL on the wire is untouched. Qt asks the cache with the request's
// URL only, so the requests in flight tell whose URL it is: while two identities wait for the
// same URL, neither is served from nor stored in the cache.
class UserSeparatedCache : public QNetworkDiskCache
{
public:
    UserSeparatedCache(const QString &directory, qint64 maximumSize)
        : m_directory(directory), m_lock(folderLock(directory))
    {
        QMutexLocker locker(m_lock.get());
        m_salt = folderSalt(directory);
        setCacheDirectory(directory);
        setMaximumCacheSize(maximumSize);
    }

    /// The folder as the policy named it.
    QString directory() const { return m_directory; }

    QString keyOf(const QNetworkRequest &request) const
    {
        return Internal::cacheIdentityKey(request.rawHeader("Authorization"), m_salt);
    }

    /// A request of the identity with `key` waits for `url` from now on.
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
        QMutexLocker locker(m_lock.get());
        QNetworkCacheMetaData data = QNetworkDiskCache::metaData(stored);
        if (data.isValid() && !isWhole(stored, data)) {
            // A cut or damaged entry would be served as the answer, or stall the reply that
            // waits for the rest of it: it is a miss, and goes.
            QNetworkDiskCache::remove(stored);
            return QNetworkCacheMetaData();
        }
        if (data.isValid()) {
            data.setUrl(url);
        }
        return data;
    }
    void updateMetaData(const QNetworkCacheMetaData &metaData) override
    {
        bool known = false;
        const QUrl stored = storedUrl(metaData.url(), known);
        if (!known) {
            return;
        }
        // Qt's own update reads and writes through the overrides again, with the stored URL.
        QMutexLocker locker(m_lock.get());
        std::unique_ptr<QIODevice> old(QNetworkDiskCache::data(stored));
        if (!old) {
            return;
        }
        const QByteArray body = old->readAll();
        QNetworkCacheMetaData data = metaData;
        data.setUrl(stored);
        if (QIODevice *device = prepareStored(data)) {
            device->write(body);
            QNetworkDiskCache::insert(device);
        }
    }
    QIODevice *data(const QUrl &url) override
    {
        bool known = false;
        const QUrl stored = storedUrl(url, known);
        if (!known) {
            return nullptr;
        }
        QMutexLocker locker(m_lock.get());
        return QNetworkDiskCache::data(stored);
    }
    bool remove(const QUrl &url) override
    {
        QMutexLocker locker(m_lock.get());
        // Qt drops the entry of a URL that a write went to: every identity's entry goes.
        bool removed = QNetworkDiskCache::remove(url);
        for (const QString &key : std::as_const(m_keys)) {
            removed = QNetworkDiskCache::remove(Internal::cacheEntryUrl(url, key)) || removed;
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
        QMutexLocker locker(m_lock.get());
        return prepareStored(data);
    }
    void insert(QIODevice *device) override
    {
        QMutexLocker locker(m_lock.get());
        QNetworkDiskCache::insert(device);
    }
    void clear() override
    {
        QMutexLocker locker(m_lock.get());
        QNetworkDiskCache::clear();
    }

    /// Drops the entries that `key` keeps below `base`: a write through a provider makes what
    /// that identity read from it stale. Entries of other identities stay.
    void dropEntries(const QString &base, const QString &key)
    {
        QMutexLocker locker(m_lock.get());
        QDirIterator files(cacheDirectory(), {QStringLiteral("*.d")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QUrl url = fileMetaData(files.next()).url();
            if (url.userName() == key && url.toString(QUrl::RemoveUserInfo).startsWith(base)) {
                QNetworkDiskCache::remove(url);
            }
        }
    }

protected:
    qint64 expire() override
    {
        QMutexLocker locker(m_lock.get());
        return QNetworkDiskCache::expire();
    }

private:
    // Stored uncompressed with the body's length noted: Qt compresses short text answers and
    // reads a cut compressed entry with warnings and no body, so a cut could not be told.
    QIODevice *prepareStored(QNetworkCacheMetaData data)
    {
        QNetworkCacheMetaData::RawHeaderList headers;
        for (const auto &header : data.rawHeaders()) {
            if (header.first.compare("content-length", Qt::CaseInsensitive) == 0) {
                auto attributes = data.attributes();
                attributes.insert(StoredLengthAttribute, Internal::storedBodyLength(header.second));
                data.setAttributes(attributes);
            } else {
                headers.append(header);
            }
        }
        data.setRawHeaders(headers);
        return QNetworkDiskCache::prepare(data);
    }

    bool isWhole(const QUrl &stored, const QNetworkCacheMetaData &data)
    {
        const QVariant length = data.attributes().value(StoredLengthAttribute);
        if (!length.isValid()) {
            return true;
        }
        std::unique_ptr<QIODevice> body(QNetworkDiskCache::data(stored));
        return body && Internal::isWholeEntry(length, body->size());
    }

    // The URL under which the one identity waiting for `url` keeps it; `known` is false when
    // nobody or more than one identity waits for it.
    QUrl storedUrl(const QUrl &url, bool &known) const
    {
        const QStringList keys = m_pending.value(url);
        known = !keys.isEmpty() && keys.count(keys.constFirst()) == keys.size();
        return known ? Internal::cacheEntryUrl(url, keys.constFirst()) : url;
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
    std::shared_ptr<QRecursiveMutex> m_lock;
    QByteArray m_salt;
    QHash<QUrl, QStringList> m_pending;
    /// The identities whose entries this cache has seen.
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

QString cacheIdentityKey(const QByteArray &authorization, const QByteArray &salt)
{
    if (authorization.isEmpty()) {
        return QString();
    }
    return QLatin1String("id-") +
           QString::fromLatin1(
               QMessageAuthenticationCode::hash(authorization, salt, QCryptographicHash::Sha256)
                   .toHex());
}

QUrl cacheEntryUrl(const QUrl &url, const QString &key)
{
    if (key.isEmpty()) {
        return url;
    }
    QUrl stored = url;
    stored.setUserName(key);
    return stored;
}

qint64 storedBodyLength(const QByteArray &contentLength)
{
    bool ok = false;
    const qint64 length = contentLength.trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

bool isWholeEntry(const QVariant &recordedLength, qint64 size)
{
    if (!recordedLength.isValid()) {
        return true;
    }
    bool ok = false;
    const qint64 length = recordedLength.toLongLong(&ok);
    return ok && length >= 0 && length == size;
}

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
    const QString key = cache->keyOf(request);
    cache->add(request.url(), key);
    QNetworkReply *reply = manager->get(request);
    cache->releaseWith(reply, request.url(), key);
    return reply;
}

void dropStaleEntries(QNetworkAccessManager *manager, QNetworkReply *reply)
{
    if (!reply || !dynamic_cast<UserSeparatedCache *>(manager->cache())) {
        return;
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [manager, reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        auto *cache = dynamic_cast<UserSeparatedCache *>(manager->cache());
        const QUrl base = reply->request().attribute(Internal::BaseUrlAttribute).toUrl();
        if (!cache || reply->error() != QNetworkReply::NoError || status < 200 || status > 299 ||
            base.isEmpty()) {
            return;
        }
        cache->dropEntries(base.toString(QUrl::RemoveUserInfo), cache->keyOf(reply->request()));
    });
}

} // namespace Internal

} // namespace Sorvane
