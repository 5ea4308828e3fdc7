#ifndef SORVANE_TEST_PROVIDERFILEDIFFERENCE_H
#define SORVANE_TEST_PROVIDERFILEDIFFERENCE_H

// Reads one provider file through a fresh manager, once with Qt's reader alone and once with the
// streaming reader on, and says how the two readings differ: in the signals, every value of every
// announced and stored provider, the file map, or the messages (debug traces included). Shared by
// the differential suite and the fuzz target.

#include "providerfilereader_p.h"
#include <Sorvane/providermanager.h>

#include <algorithm>
#include <QDebug>
#include <QFile>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QStringList>

namespace Sorvane::Test {

struct ProviderFileDifference
{
    /// Empty when both readings gave the same.
    QString difference;
    /// Whether the streaming reader read the file (rather than leaving it to Qt's reader).
    bool readFast = false;
};

namespace ProviderFileDetail {

inline QStringList *&capturedMessages()
{
    static QStringList *messages = nullptr;
    return messages;
}

inline void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (capturedMessages()) {
        capturedMessages()->append(QString::number(int(type)) + u' ' + text);
    }
}

/// Every value a provider holds, on one line.
inline QString describe(const Provider &provider)
{
    const QUrl baseUrl = provider.baseUrl();
    QStringList values{baseUrl.toString(),
                       QString::fromLatin1(baseUrl.toEncoded()),
                       baseUrl.scheme() + u'|' + baseUrl.host() + u'|' +
                           QString::number(baseUrl.port()) + u'|' + baseUrl.path(),
                       provider.isValid() ? QStringLiteral("valid") : QStringLiteral("invalid"),
                       provider.name(),
                       provider.name().isNull() ? QStringLiteral("null") : QString(),
                       provider.icon().toString(),
                       provider.getRegisterAccountUrl(),
                       provider.personServiceVersion(),
                       provider.friendServiceVersion(),
                       provider.messageServiceVersion(),
                       provider.achievementServiceVersion(),
                       provider.activityServiceVersion(),
                       provider.contentServiceVersion(),
                       provider.fanServiceVersion(),
                       provider.forumServiceVersion(),
                       provider.knowledgebaseServiceVersion(),
                       provider.eventServiceVersion(),
                       provider.commentServiceVersion(),
                       provider.buildServiceVersion(),
                       provider.configServiceVersion(),
                       provider.privateDataServiceVersion(),
                       provider.createUrl(QStringLiteral("content/data?a=b")).toString(),
                       provider.createRequest(QStringLiteral("config")).url().toString()};
    return values.join(u'\x1f');
}

/// What a reading did: signals, providers, file map and messages, as lines.
struct Reading
{
    QStringList signalLines;
    QStringList stored;
    QStringList messages;
    QList<QUrl> storedUrls;
};

template<class Read> Reading reading(bool fast, Read &&read)
{
    setFastProviderFiles(fast);
    Reading seen;
    QStringList messages;
    capturedMessages() = &messages;
    QLoggingCategory::setFilterRules(QStringLiteral("velk.sorvane.discovery.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(&captureMessage);
    {
        ProviderManager manager(ProviderManager::DefaultPlatformOnly);
        QObject::connect(&manager, &ProviderManager::providerAdded, &manager,
                         [&](const Provider &provider) {
                             seen.signalLines << QStringLiteral("added ") + describe(provider) +
                                                     QStringLiteral(" stored ") +
                                                     QString::number(manager.providers().size());
                         });
        QObject::connect(&manager, &ProviderManager::defaultProvidersLoaded, &manager,
                         [&] { seen.signalLines << QStringLiteral("loaded"); });
        QObject::connect(
            &manager, &ProviderManager::failedToLoad, &manager,
            [&](const QUrl &file, QNetworkReply::NetworkError error) {
                seen.signalLines
                    << QStringLiteral("failed %1 %2").arg(file.toString()).arg(int(error));
            });
        read(manager);
        const QList<Provider> providers = manager.providers();
        for (const Provider &provider : providers) {
            seen.stored << describe(provider);
            seen.storedUrls << provider.baseUrl();
        }
        seen.stored.sort();
        const QList<QUrl> files = manager.providerFiles();
        for (const QUrl &file : files) {
            seen.stored << QStringLiteral("file %1 -> %2")
                               .arg(file.toString(),
                                    manager.providerFor(file).baseUrl().toString());
        }
    }
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    capturedMessages() = nullptr;
    setFastProviderFiles(true);
    seen.messages = messages;
    return seen;
}

template<class Read> ProviderFileDifference compare(Read &&read)
{
    const Reading qt = reading(false, read);
    const quint64 before = providerFilesReadFast();
    const Reading fast = reading(true, read);
    ProviderFileDifference result;
    result.readFast = providerFilesReadFast() != before;
    const auto differ = [&](const char *what, const QStringList &a, const QStringList &b) {
        if (a != b && result.difference.isEmpty()) {
            result.difference = QStringLiteral("%1 differ:\n  Qt   %2\n  fast %3")
                                    .arg(QLatin1String(what), a.join(QStringLiteral("\n       ")),
                                         b.join(QStringLiteral("\n       ")));
        }
    };
    differ("signals", qt.signalLines, fast.signalLines);
    differ("providers", qt.stored, fast.stored);
    differ("messages", qt.messages, fast.messages);
    // The table's keys compare as URLs too, not only as their text.
    if (result.difference.isEmpty()) {
        for (const QUrl &url : qt.storedUrls) {
            if (!fast.storedUrls.contains(url)) {
                result.difference = QStringLiteral("no stored provider equal to ") + url.toString();
                break;
            }
        }
    }
    return result;
}

} // namespace ProviderFileDetail

/// Both readings of the text handed in with addProviderFromXml().
inline ProviderFileDifference textDifference(const QString &text)
{
    return ProviderFileDetail::compare(
        [&text](ProviderManager &manager) { manager.addProviderFromXml(text); });
}

/// Both readings of the bytes as a file on disk at `path` (which is overwritten).
inline ProviderFileDifference fileDifference(const QByteArray &bytes, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        return {QStringLiteral("cannot write ") + path, false};
    }
    file.close();
    const QUrl url = QUrl::fromLocalFile(path);
    return ProviderFileDetail::compare(
        [&url](ProviderManager &manager) { manager.addProviderFile(url); });
}

} // namespace Sorvane::Test

#endif
