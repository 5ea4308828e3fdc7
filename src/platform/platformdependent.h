#ifndef SORVANE_PLATFORMDEPENDENT_H
#define SORVANE_PLATFORMDEPENDENT_H

#include "sorvane_global.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QByteArray;
class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace Sorvane {

/// The platform layer, first revision: the network, the credential store and the default
/// provider files, as a platform plugin or the built-in implementation provides them.
class SORVANE_EXPORT PlatformDependent
{
public:
    virtual ~PlatformDependent();

    /// The provider files that ProviderManager::loadDefaultProviders() reads, in order.
    virtual QList<QUrl> defaultProviderFiles() = 0;
    /// Adds a provider file to the default ones.
    virtual void addToDefaultProviderFiles(const QUrl &url) = 0;
    /// Removes a provider file from the default ones; providers already loaded stay.
    virtual void removeFromDefaultProviderFiles(const QUrl &url) = 0;
    /// Marks the provider at that base URL as enabled or not; what that means is the platform's.
    virtual void setProviderEnabled(const QUrl &baseUrl, bool enabled) = 0;
    /// Whether the provider at that base URL is enabled.
    virtual bool isProviderEnabled(const QUrl &baseUrl) = 0;
    /// True when loadCredentials() for the same base URL can succeed.
    virtual bool hasCredentials(const QUrl &baseUrl) = 0;
    /// Fills both out-arguments and returns true, or returns false and leaves them alone.
    virtual bool loadCredentials(const QUrl &baseUrl, QString &user, QString &password) = 0;
    /// Asks the user; true when the out-arguments hold the answer.
    virtual bool promptForCredentials(const QUrl &baseUrl, QString &user, QString &password) = 0;
    /// Stores the pair for the base URL; true when it was stored.
    virtual bool saveCredentials(const QUrl &baseUrl, const QString &user,
                                 const QString &password) = 0;
    /// Every network operation returns a new, unfinished reply of the calling thread.
    virtual QNetworkReply *get(const QNetworkRequest &request) = 0;
    /// Sends a POST whose body is read from the device as it goes out.
    virtual QNetworkReply *post(const QNetworkRequest &request, QIODevice *data) = 0;
    /// Sends a POST with the bytes as its body.
    virtual QNetworkReply *post(const QNetworkRequest &request, const QByteArray &data) = 0;
    /// Lets an application supply the network access manager of the calling thread.
    virtual void setNetworkAccessManager(QNetworkAccessManager *manager);
    /// The calling thread's network access manager; never null.
    virtual QNetworkAccessManager *networkAccessManager() = 0;
};

} // namespace Sorvane

Q_DECLARE_INTERFACE(Sorvane::PlatformDependent, "org.telvo.Sorvane.Internals/1.2")

#endif
