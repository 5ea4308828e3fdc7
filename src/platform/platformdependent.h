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

    virtual QList<QUrl> defaultProviderFiles() = 0;
    virtual void addToDefaultProviderFiles(const QUrl &url) = 0;
    virtual void removeFromDefaultProviderFiles(const QUrl &url) = 0;
    virtual void setProviderEnabled(const QUrl &baseUrl, bool enabled) = 0;
    virtual bool isProviderEnabled(const QUrl &baseUrl) = 0;
    /// True when loadCredentials() for the same base URL can succeed.
    virtual bool hasCredentials(const QUrl &baseUrl) = 0;
    /// Fills both out-arguments and returns true, or returns false and leaves them alone.
    virtual bool loadCredentials(const QUrl &baseUrl, QString &user, QString &password) = 0;
    /// Asks the user; true when the out-arguments hold the answer.
    virtual bool promptForCredentials(const QUrl &baseUrl, QString &user, QString &password) = 0;
    virtual bool saveCredentials(const QUrl &baseUrl, const QString &user,
                                 const QString &password) = 0;
    /// Every network operation returns a new, unfinished reply of the calling thread.
    virtual QNetworkReply *get(const QNetworkRequest &request) = 0;
    virtual QNetworkReply *post(const QNetworkRequest &request, QIODevice *data) = 0;
    virtual QNetworkReply *post(const QNetworkRequest &request, const QByteArray &data) = 0;
    /// Lets an application supply the network access manager of the calling thread.
    virtual void setNetworkAccessManager(QNetworkAccessManager *manager);
    /// The calling thread's network access manager; never null.
    virtual QNetworkAccessManager *networkAccessManager() = 0;
};

} // namespace Sorvane

Q_DECLARE_INTERFACE(Sorvane::PlatformDependent, "org.telvo.Sorvane.Internals/1.2")

#endif
