#ifndef SORVANE_CACHEPOLICY_H
#define SORVANE_CACHEPOLICY_H

#include "sorvane_global.h"

#include <QString>

namespace Sorvane {

/// HTTP caching of GET answers on the built-in platform, through Qt's QNetworkDiskCache: answers
/// are kept as their Cache-Control, ETag and Last-Modified allow, revalidated when stale, and
/// those of requests with credentials apart per user. Off unless an application sets a policy.
class SORVANE_EXPORT CachePolicy
{
public:
    /// No caching.
    CachePolicy() = default;
    /// Caching in the application's cache folder, at most 50 MiB.
    static CachePolicy standard();

    /// Whether GET answers are cached at all.
    ///@{
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    ///@}
    /// The cache's folder; empty for "sorvane-http" in the application's cache location.
    ///@{
    QString directory() const { return m_directory; }
    void setDirectory(const QString &directory) { m_directory = directory; }
    ///@}
    /// The bound of the cache's size on disk, in bytes.
    ///@{
    qint64 maximumSize() const { return m_maximumSize; }
    void setMaximumSize(qint64 bytes) { m_maximumSize = bytes; }
    ///@}

    /// The policy of every GET that jobs send through the built-in platform from now on, on every
    /// thread. A platform plugin decides on its own.
    ///@{
    static void setDefaultPlatformPolicy(const CachePolicy &policy);
    static CachePolicy defaultPlatformPolicy();
    ///@}

private:
    bool m_enabled = false;
    QString m_directory;
    qint64 m_maximumSize = 50 * 1024 * 1024;
};

} // namespace Sorvane

#endif
