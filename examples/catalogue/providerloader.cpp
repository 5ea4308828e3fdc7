// ProviderLoader on top of Sorvane::ProviderManager: the manager reads the provider file and
// owns the platform object that the providers and their jobs use.

#include "providerloader.h"

#include <Sorvane/providermanager.h>

#include <QMetaEnum>
#include <QNetworkReply>
#include <QXmlStreamWriter>

class ProviderLoader::Private
{
public:
    Sorvane::ProviderManager manager{Sorvane::ProviderManager::DefaultPlatformOnly};
    QList<Sorvane::Provider> announced;
    QUrl source;
    bool done = false;
};

namespace {

// A provider file with one entry, so that a base URL goes through the same reader as a file.
QString providerFileFor(const QUrl &baseUrl)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartElement(QStringLiteral("providers"));
    writer.writeStartElement(QStringLiteral("provider"));
    writer.writeTextElement(QStringLiteral("location"), baseUrl.toString());
    writer.writeTextElement(QStringLiteral("name"), baseUrl.host());
    writer.writeStartElement(QStringLiteral("services"));
    writer.writeEmptyElement(QStringLiteral("content"));
    writer.writeAttribute(QStringLiteral("ocsversion"), QStringLiteral("1.6"));
    writer.writeEndElement(); // services
    writer.writeEndElement(); // provider
    writer.writeEndElement(); // providers
    return xml;
}

} // namespace

ProviderLoader::ProviderLoader(QObject *parent) : QObject(parent), d(new Private)
{
    connect(&d->manager, &Sorvane::ProviderManager::providerAdded, this,
            [this](const Sorvane::Provider &provider) { d->announced.append(provider); });
    connect(&d->manager, &Sorvane::ProviderManager::failedToLoad, this,
            [this](const QUrl &file, QNetworkReply::NetworkError error) {
                if (d->done) {
                    return;
                }
                d->done = true;
                Q_EMIT failed(
                    QStringLiteral("could not load ") + file.toString() + QStringLiteral(": ") +
                    QString::fromLatin1(
                        QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error)));
            });
    // Emitted after every file the manager has read, once nothing is being downloaded.
    connect(&d->manager, &Sorvane::ProviderManager::defaultProvidersLoaded, this, [this] {
        if (d->done) {
            return;
        }
        d->done = true;
        if (d->announced.isEmpty()) {
            Q_EMIT failed(QStringLiteral("no provider in ") + d->source.toString());
        } else {
            Q_EMIT providerReady(d->announced.constFirst());
        }
    });
}

ProviderLoader::~ProviderLoader() = default;

void ProviderLoader::loadProviderFile(const QUrl &url)
{
    d->source = url;
    d->manager.addProviderFile(url);
}

void ProviderLoader::loadBaseUrl(const QUrl &baseUrl)
{
    d->source = baseUrl;
    d->manager.addProviderFromXml(providerFileFor(baseUrl));
}
