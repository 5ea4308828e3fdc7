#ifndef SORVANE_PROVIDERMANAGER_P_H
#define SORVANE_PROVIDERMANAGER_P_H

#include "provider.h"

#include <QByteArrayView>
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
/// providers in the order a table of plain URLs would. A key hashes with the seed of the one
/// table it belongs to (a key made for a look-up is hashed by that look-up only).
class BaseUrlKey
{
public:
    BaseUrlKey(const QUrl &url) : m_url(url) {}

    const QUrl &url() const { return m_url; }

    friend size_t qHash(const BaseUrlKey &key, size_t seed)
    {
        // A URL whose hash is 0 is hashed each time: slower, never wrong.
        if (key.m_hash == 0) {
            key.m_hash = qHash(key.m_url, seed);
        }
        return key.m_hash;
    }
    friend bool operator==(const BaseUrlKey &a, const BaseUrlKey &b)
    {
        // Equal URLs hash alike: two different hashes rule a pair out at once.
        return (a.m_hash == 0 || b.m_hash == 0 || a.m_hash == b.m_hash) && a.m_url == b.m_url;
    }

private:
    QUrl m_url;
    mutable size_t m_hash = 0;
};

class ProviderManagerPrivate
{
public:
    explicit ProviderManagerPrivate(ProviderManager *manager) : q(manager) {}

    /// Records and announces the providers of one provider file, then tells whether nothing is
    /// left to download. `size` is the file's length, from which the table is made room in.
    void read(QXmlStreamReader &xml, const QUrl &file, qsizetype size);
    /// The same on the streaming reader from the file's UTF-8 bytes; false, having done nothing,
    /// for a document it leaves to read().
    bool readFast(QByteArrayView utf8, const QUrl &file, qsizetype size);
    /// A file from disk or the network, by its bytes.
    void readBytes(const QByteArray &bytes, const QUrl &file);
    /// Provider-file text handed in by the application.
    void readText(const QString &text, const QUrl &file);

    void reserveFor(qsizetype size);
    /// Stores and announces one provider of the file.
    void add(const Provider &provider, const QUrl &file);
    /// What follows the reading of a file that yielded `read` providers; `error` is the
    /// reading's error, null when it had none.
    void finish(const QUrl &file, int read, const QString &error);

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
