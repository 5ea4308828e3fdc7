#ifndef SORVANE_PROVIDERMANAGER_P_H
#define SORVANE_PROVIDERMANAGER_P_H

#include "provider.h"

#include <QHash>
#include <QString>
#include <QUrl>

class QNetworkReply;
class QXmlStreamReader;

namespace Sorvane {

class PlatformDependent;
class ProviderManager;

/// A key of the provider table: a base URL that keeps its hash. Growing the table and probing it
/// then neither hash nor compare URLs again; the hash is the URL's own, so the table holds its
/// providers in the order a table of plain URLs would.
class BaseUrlKey
{
public:
    BaseUrlKey(const QUrl &url) : m_url(url) {}

    const QUrl &url() const { return m_url; }

    friend size_t qHash(const BaseUrlKey &key, size_t seed)
    {
        if (!key.m_hashed || key.m_seed != seed) {
            key.m_hash = qHash(key.m_url, seed);
            key.m_seed = seed;
            key.m_hashed = true;
        }
        return key.m_hash;
    }
    friend bool operator==(const BaseUrlKey &a, const BaseUrlKey &b)
    {
        // Equal URLs hash alike: different hashes of one seed rule a pair out at once.
        return (!a.m_hashed || !b.m_hashed || a.m_seed != b.m_seed || a.m_hash == b.m_hash) &&
               a.m_url == b.m_url;
    }

private:
    QUrl m_url;
    mutable size_t m_hash = 0;
    mutable size_t m_seed = 0;
    mutable bool m_hashed = false;
};

class ProviderManagerPrivate
{
public:
    explicit ProviderManagerPrivate(ProviderManager *manager) : q(manager) {}

    /// Records and announces the providers of one provider file, then tells whether nothing is
    /// left to download.
    void read(QXmlStreamReader &xml, const QUrl &file);
    /// read() on the bytes of a file from disk or the network.
    void readBytes(const QByteArray &bytes, const QUrl &file);

    ProviderManager *q;
    PlatformDependent *platform = nullptr;
    QHash<BaseUrlKey, Provider> providers;
    /// For each file that yielded a provider, the base URL of the last one.
    QHash<QUrl, QUrl> fileToBaseUrl;
    /// Downloads in progress, by the file URL's text.
    QHash<QString, QNetworkReply *> pendingDownloads;
    bool authenticationSuppressed = false;
};

} // namespace Sorvane

#endif
