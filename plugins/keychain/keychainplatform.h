#ifndef SORVANE_KEYCHAINPLATFORM_H
#define SORVANE_KEYCHAINPLATFORM_H

#include <Sorvane/platformdependent_v3.h>

#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>
#include <utility>

/// The platform plugin that keeps each provider's user name and password in the desktop's
/// keyring (the Secret Service, through qtkeychain), so that they outlive the process. Everything
/// else (the network, the default provider files) is the built-in platform's.
///
/// Saving an empty pair forgets the provider's entry. When the keyring cannot be reached, pairs
/// are kept in memory as the built-in platform keeps them, and saveCredentials() says false.
class KeychainPlatform : public Sorvane::PlatformDependentV3
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.telvo.Sorvane.Internals/1.2" FILE "keychain.json")
    Q_INTERFACES(Sorvane::PlatformDependent Sorvane::PlatformDependentV2)

public:
    KeychainPlatform();
    ~KeychainPlatform() override;

    QList<QUrl> defaultProviderFiles() override;
    void addToDefaultProviderFiles(const QUrl &url) override;
    void removeFromDefaultProviderFiles(const QUrl &url) override;
    void setProviderEnabled(const QUrl &baseUrl, bool enabled) override;
    bool isProviderEnabled(const QUrl &baseUrl) override;
    bool hasCredentials(const QUrl &baseUrl) override;
    bool loadCredentials(const QUrl &baseUrl, QString &user, QString &password) override;
    bool promptForCredentials(const QUrl &baseUrl, QString &user, QString &password) override;
    bool saveCredentials(const QUrl &baseUrl, const QString &user,
                         const QString &password) override;
    QNetworkReply *get(const QNetworkRequest &request) override;
    QNetworkReply *post(const QNetworkRequest &request, QIODevice *data) override;
    QNetworkReply *post(const QNetworkRequest &request, const QByteArray &data) override;
    void setNetworkAccessManager(QNetworkAccessManager *manager) override;
    QNetworkAccessManager *networkAccessManager() override;
    QNetworkReply *deleteResource(const QNetworkRequest &request) override;
    QNetworkReply *put(const QNetworkRequest &request, QIODevice *data) override;
    QNetworkReply *put(const QNetworkRequest &request, const QByteArray &data) override;
    bool isReady() override;

private:
    using Pair = std::pair<QString, QString>;

    /// The pair stored for the base URL: asked of the keyring once, then remembered.
    std::optional<Pair> stored(const QUrl &baseUrl);
    /// False, after one warning, once the keyring has failed to answer: later calls do not wait
    /// for it again.
    bool reachable(const QString &what, const QString &error);

    Sorvane::PlatformDependentV3 *const builtIn;
    QMutex lock;
    /// Per base URL, what the keyring holds (nullopt: nothing), as read or written last.
    QHash<QString, std::optional<Pair>> known;
    bool unreachable = false;
};

#endif
