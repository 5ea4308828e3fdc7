#ifndef SORVANE_TEST_DISCOVERYTEST_H
#define SORVANE_TEST_DISCOVERYTEST_H

// What the discovery suites share: the provider manager's signals as a log, provider entries,
// provider files on disk, and the credentials that reached the local server.

#include "ocsserver.h"
#include <Sorvane/providermanager.h>

#include <QCoreApplication>
#include <QFile>
#include <QMetaEnum>
#include <QStringList>
#include <QTemporaryDir>

namespace Sorvane::Test {

using LocalOcs::HttpRequest;
using LocalOcs::OcsServer;

/// The manager's signals as lines, in the order they arrive, so that a test compares the whole
/// sequence at once: "added BASE-URL NAME", "loaded", "missing BASE-URL", "failed URL ERROR".
class ManagerLog
{
public:
    explicit ManagerLog(ProviderManager &manager)
    {
        QObject::connect(&manager, &ProviderManager::providerAdded, &manager,
                         [this](const Provider &provider) {
                             lines << QStringLiteral("added %1 %2")
                                          .arg(provider.baseUrl().toString(), provider.name());
                         });
        QObject::connect(&manager, &ProviderManager::defaultProvidersLoaded, &manager,
                         [this] { lines << QStringLiteral("loaded"); });
        QObject::connect(&manager, &ProviderManager::authenticationCredentialsMissing, &manager,
                         [this](const Provider &provider) {
                             lines
                                 << QStringLiteral("missing %1").arg(provider.baseUrl().toString());
                         });
        QObject::connect(
            &manager, &ProviderManager::failedToLoad, &manager,
            [this](const QUrl &file, QNetworkReply::NetworkError error) {
                lines << QStringLiteral("failed %1 %2")
                             .arg(file.toString(),
                                  QString::fromLatin1(
                                      QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(
                                          error)));
            });
    }

    QStringList lines;
};

inline QString addedLine(const QUrl &baseUrl, const QString &name)
{
    return QStringLiteral("added %1 %2").arg(baseUrl.toString(), name);
}

/// The warning of a challenge that the manager could not answer.
inline QString missingWarning(const QUrl &url)
{
    return QStringLiteral(
               "ProviderManager::authenticate: No authentication credentials provided, aborting. "
               "\"%1\"")
        .arg(url.toDisplayString(QUrl::RemovePassword));
}

/// The warning of a challenge whose credentials the provider refused.
inline QString refusedWarning(const QUrl &url)
{
    return QStringLiteral("ProviderManager::authenticate: The provider refused the credentials, "
                          "aborting. \"%1\"")
        .arg(url.toDisplayString(QUrl::RemovePassword));
}

/// One "provider" element with a location and a name.
inline QByteArray providerEntry(const QByteArray &location, const QByteArray &name)
{
    return "<provider><location>" + location + "</location><name>" + name + "</name></provider>";
}

inline QByteArray providerEntry(const QUrl &location, const QString &name)
{
    return providerEntry(location.toEncoded(), name.toUtf8());
}

/// Runs what the event loop has queued (zero-delay timers, queued calls), without waiting for
/// anything that takes time.
inline void runQueuedEvents()
{
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

/// Provider files in a temporary folder that lives as long as the object.
class ProviderFiles
{
public:
    QUrl write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write %s", qPrintable(file.fileName()));
        }
        return QUrl::fromLocalFile(file.fileName());
    }

private:
    QTemporaryDir m_dir;
};

} // namespace Sorvane::Test

#endif
