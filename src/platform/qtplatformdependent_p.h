#ifndef SORVANE_QTPLATFORMDEPENDENT_P_H
#define SORVANE_QTPLATFORMDEPENDENT_P_H

#include "platformdependent_v3.h"

#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QPair>
#include <QPointer>
#include <QSet>

#include <atomic>

class QThread;

namespace Sorvane {

/// The built-in platform: one network access manager per thread, credentials in memory only,
/// every provider enabled, one default provider file.
class SORVANE_AUTOTEST_EXPORT QtPlatformDependent : public PlatformDependentV3
{
public:
    QtPlatformDependent();
    ~QtPlatformDependent() override;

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
    /// Drops the thread's manager (deleting it when this object made it) when the thread ends.
    void forgetWhenFinished(QThread *thread);

    /// Every request asks for its thread's manager, so each thread keeps its last answer: it
    /// counts for this object alone (serial, unlike an address, is never used again), while the
    /// table of managers is as it was (managerChanges) and while the manager lives.
    const quint64 serial;
    std::atomic<quint64> managerChanges{0};

    QMutex managerLock;
    QHash<QThread *, QPointer<QNetworkAccessManager>> threadManagers;
    QSet<QThread *> ownedManagerThreads;
    QSet<QThread *> watchedThreads;
    QHash<QString, QPair<QString, QString>> credentials;
};

} // namespace Sorvane

#endif
