#ifndef SORVANE_PROVIDERMANAGER_H
#define SORVANE_PROVIDERMANAGER_H

#include "provider.h"
#include "sorvane_global.h"

#include <memory>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QUrl>

class QAuthenticator;
class QNetworkProxy;

namespace Sorvane {

class PlatformDependentV3;
class ProviderManagerPrivate;

/// Where an application starts: chooses the platform, reads provider files from the network,
/// from disk or from text, keeps one Provider per base URL and answers authentication challenges.
class SORVANE_EXPORT ProviderManager : public QObject
{
    Q_OBJECT

public:
    /// How the manager chooses its platform; combined as ProviderFlags.
    enum ProviderFlag {
        /// Use the built-in platform even when the platform plugin is installed.
        DefaultPlatformOnly = 1
    };
    Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)

    /// Takes the platform plugin "sorvane_telvo" when it loads and offers the platform interface,
    /// the built-in platform otherwise. The platform object outlives the manager.
    explicit ProviderManager(const ProviderFlags &flags = ProviderFlags());
    /// Downloads still in progress are left to finish; their providers no longer arrive.
    ~ProviderManager() override;

    /// The built-in platform, one for the whole process and never deleted: a platform plugin
    /// that keeps credentials elsewhere hands it the network and the rest.
    static PlatformDependentV3 *builtInPlatform();

    /// Reads the platform's default provider files from the event loop, once the platform is
    /// ready; defaultProvidersLoaded() follows when nothing is left to download.
    void loadDefaultProviders();
    /// When set, a challenge that stored credentials cannot answer is never put to the user.
    void setAuthenticationSuppressed(bool suppressed);
    /// Forgets every provider; downloads in progress still deliver theirs.
    void clear();
    /// Reads a local file (a file: URL, or a URL without a scheme such as QUrl("/path/file.xml"))
    /// at once, or downloads a remote one; a download already in progress for the same URL is
    /// not started again.
    void addProviderFile(const QUrl &file);
    /// The platform's default provider files, as loadDefaultProviders() reads them.
    QList<QUrl> defaultProviderFiles();
    /// Makes the file a default provider file of the platform and reads it.
    void addProviderFileToDefaultProviders(const QUrl &file);
    /// Only the platform's list changes: providers already read stay.
    void removeProviderFileFromDefaultProviders(const QUrl &file);
    /// Reads provider-file text at once; its providers are recorded under an empty file URL.
    void addProviderFromXml(const QString &providerXml);

    /// The last provider that the file yielded; an invalid provider when none.
    Provider providerFor(const QUrl &file) const;
    /// The provider of that base URL; an invalid provider when none.
    Provider providerByUrl(const QUrl &baseUrl) const;
    /// Every stored provider, in no particular order.
    QList<Provider> providers() const;
    /// The files that yielded at least one provider.
    QList<QUrl> providerFiles() const;

Q_SIGNALS:
    /// A provider entry has been read and stored, replacing any earlier one of its base URL.
    void providerAdded(const Sorvane::Provider &provider);
    /// A provider file has just been read and no download is pending.
    void defaultProvidersLoaded();
    /// A challenge could not be answered: nothing stored, or the stored pair was refused. The
    /// request is not aborted; it ends with TransportError, HTTP status 401 and the headers.
    void authenticationCredentialsMissing(const Sorvane::Provider &provider);
    /// The download of a provider file ended in an error; nothing of it was read.
    void failedToLoad(const QUrl &file, QNetworkReply::NetworkError error);

private Q_SLOTS:
    void fileFinished(const QString &url);
    void authenticate(QNetworkReply *reply, QAuthenticator *authenticator);
    void proxyAuthenticationRequired(const QNetworkProxy &proxy, QAuthenticator *authenticator);
    void slotLoadDefaultProvidersInternal();

private:
    std::unique_ptr<ProviderManagerPrivate> d;
};

} // namespace Sorvane

Q_DECLARE_OPERATORS_FOR_FLAGS(Sorvane::ProviderManager::ProviderFlags)

#endif
