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
    QHash<QUrl, Provider> providers;
    /// For each file that yielded a provider, the base URL of the last one.
    QHash<QUrl, QUrl> fileToBaseUrl;
    /// Downloads in progress, by the file URL's text.
    QHash<QString, QNetworkReply *> pendingDownloads;
    bool authenticationSuppressed = false;
};

} // namespace Sorvane

#endif
