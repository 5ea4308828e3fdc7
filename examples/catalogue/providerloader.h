#ifndef SORVANE_CATALOGUE_PROVIDERLOADER_H
#define SORVANE_CATALOGUE_PROVIDERLOADER_H

#include <Sorvane/provider.h>

#include <memory>
#include <QObject>
#include <QUrl>

/// Turns what the command line names, a provider file or the base URL of a provider's API,
/// into a Sorvane::Provider. Exactly one of the two signals follows each load.
class ProviderLoader : public QObject
{
    Q_OBJECT

public:
    explicit ProviderLoader(QObject *parent = nullptr);
    ~ProviderLoader() override;

    /// Reads the provider file at `url` and announces its first provider.
    void loadProviderFile(const QUrl &url);
    /// Announces a provider for the API at `baseUrl`, which offers the content service.
    void loadBaseUrl(const QUrl &baseUrl);

Q_SIGNALS:
    void providerReady(const Sorvane::Provider &provider);
    void failed(const QString &reason);

private:
    class Private;
    std::unique_ptr<Private> d;
};

#endif
