#include "providermanager.h"
#include "credentialattributes_p.h"
#include "platformdependent_v3.h"
#include "providerfilereader_p.h"
#include "providermanager_p.h"
#include "qtplatformdependent_p.h"
#include "sorvane_debug.h"

#include <algorithm>
#include <QAuthenticator>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPluginLoader>
#include <QStringDecoder>
#include <QTimer>
#include <QXmlStreamReader>

namespace Sorvane {

namespace {

PlatformDependent *loadPlatformPlugin()
{
    // The loader may go; the plugin and its root object stay loaded for the rest of the process.
    QPluginLoader loader(QStringLiteral("sorvane_telvo"));
    return qobject_cast<PlatformDependent *>(loader.instance());
}

// Providers and jobs keep plain pointers to the platform object and may outlive the manager, so
// the object is never deleted; one for the whole process (as a platform plugin's is) keeps that
// cost bounded however many managers come and go. It makes a network access manager per thread
// and drops it when the thread ends.
PlatformDependentV3 *defaultPlatform()
{
    static auto *const platform = [] {
        auto *created = new QtPlatformDependent;
        // Made by whichever thread asks first, which may end long before the process does.
        if (const QCoreApplication *application = QCoreApplication::instance()) {
            created->moveToThread(application->thread());
        }
        return created;
    }();
    return platform;
}

// URLs in warnings may carry a password: print them without it.
QString displayUrl(const QUrl &url) { return url.toDisplayString(QUrl::RemovePassword); }

// The text of the XML declaration the file starts with, up to its "?>"; empty when none.
QByteArrayView declaration(const QByteArray &bytes)
{
    if (!bytes.startsWith("<?xml")) {
        return {};
    }
    const qsizetype end = bytes.indexOf("?>");
    return QByteArrayView(bytes).first(end < 0 ? bytes.size() : end);
}

// Whether the bytes are read as UTF-8 when they are UTF-8: no byte-order mark of UTF-16, and a
// declaration that names no encoding or one that is UTF-8 under one of its names.
bool readAsUtf8(const QByteArray &bytes)
{
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        return false;
    }
    const QByteArrayView text = declaration(bytes);
    qsizetype at = text.indexOf("encoding");
    if (at < 0) {
        return true;
    }
    const auto skipSpace = [&] {
        while (at < text.size() && QByteArrayView(" \t\r\n").contains(text[at])) {
            ++at;
        }
    };
    at += qsizetype(sizeof("encoding") - 1);
    skipSpace();
    if (at >= text.size() || text[at] != '=') {
        return false;
    }
    ++at;
    skipSpace();
    if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) {
        return false;
    }
    const qsizetype close = text.indexOf(text[at], at + 1);
    if (close < 0) {
        return false;
    }
    const QByteArray name = text.sliced(at + 1, close - at - 1).toByteArray();
    const auto encoding = QStringConverter::encodingForName(name.constData());
    return encoding && *encoding == QStringConverter::Utf8;
}

// Provider files were written for years in Latin-1 without saying so: bytes that are not UTF-8,
// in a file that declares no encoding and has no UTF-16 byte-order mark, are read as Latin-1.
bool readAsLatin1(const QByteArray &bytes)
{
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff") ||
        declaration(bytes).contains("encoding")) {
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    Q_UNUSED(text)
    return utf8.hasError();
}

} // namespace

void ProviderManagerPrivate::reserveFor(qsizetype size)
{
    // Room for the entries a large file is likely to hold, so that the table does not grow step
    // by step. Even short entries take some hundreds of bytes: the estimate stays below the
    // count, and a table of that many buckets costs a few bytes per entry.
    constexpr qsizetype BytesPerEntry = 320;
    if (const qsizetype estimate = size / BytesPerEntry; estimate > 64) {
        providers.reserve(providers.size() + estimate);
    }
}

void ProviderManagerPrivate::add(const Provider &provider, const QUrl &file)
{
    const QUrl baseUrl = provider.baseUrl();
    providers.insert(baseUrl, provider);
    fileToBaseUrl.insert(file, baseUrl);
    Q_EMIT q->providerAdded(provider);
}

void ProviderManagerPrivate::finish(const QUrl &file, int read, const QString &error)
{
    if (!error.isNull()) {
        qCDebug(SORVANE_DISCOVERY) << "error:" << error << "in" << file;
    }
    if (read == 0) {
        // Nothing usable came of the file: the application hears of it as of a failed download.
        const QString reason =
            error.isNull() ? QStringLiteral("no provider entry with a location") : error;
        qCWarning(SORVANE_DISCOVERY)
            << "ProviderManager: the provider file yields no provider:" << displayUrl(file)
            << reason;
        Q_EMIT q->failedToLoad(file, QNetworkReply::UnknownContentError);
        return;
    }
    if (pendingDownloads.isEmpty()) {
        Q_EMIT q->defaultProvidersLoaded();
    }
}

void ProviderManagerPrivate::read(QXmlStreamReader &xml, const QUrl &file, qsizetype size)
{
    reserveFor(size);
    int read = 0;
    readProviderFile(xml, platform, [&](const Provider &provider) {
        add(provider, file);
        ++read;
    });
    finish(file, read, xml.hasError() ? xml.errorString() : QString());
}

bool ProviderManagerPrivate::readFast(QByteArrayView utf8, const QUrl &file, qsizetype size)
{
    reserveFor(size);
    int read = 0;
    const bool readHere = readProviderFileFast(utf8, platform, [&](const Provider &provider) {
        add(provider, file);
        ++read;
    });
    if (readHere) {
        finish(file, read, QString());
    }
    return readHere;
}

void ProviderManagerPrivate::readBytes(const QByteArray &bytes, const QUrl &file)
{
    // The streaming reader takes bytes read as UTF-8; it leaves anything else, bytes that are not
    // UTF-8 among them, to the readings below.
    if (readAsUtf8(bytes) && readFast(bytes, file, bytes.size())) {
        return;
    }
    if (readAsLatin1(bytes)) {
        QXmlStreamReader xml(QString::fromLatin1(bytes));
        read(xml, file, bytes.size());
    } else {
        // From its bytes, so that the encoding of the XML declaration is honoured.
        QXmlStreamReader xml(bytes);
        read(xml, file, bytes.size());
    }
}

void ProviderManagerPrivate::readText(const QString &text, const QUrl &file)
{
    // Qt's reader reads text as its UTF-8 form too: the streaming reader is given the same bytes.
    if (fastProviderFiles() && readFast(text.toUtf8(), file, text.size())) {
        return;
    }
    // Text is already decoded: an encoding named in its declaration does not apply.
    QXmlStreamReader xml(text);
    read(xml, file, text.size());
}

ProviderManager::ProviderManager(const ProviderFlags &flags)
    : d(std::make_unique<ProviderManagerPrivate>(this))
{
    if (!flags.testFlag(DefaultPlatformOnly)) {
        d->platform = loadPlatformPlugin();
    }
    if (!d->platform) {
        d->platform = defaultPlatform();
    }
    // Connected before any job can connect its own answer, so the manager answers first.
    connect(d->platform->networkAccessManager(), &QNetworkAccessManager::authenticationRequired,
            this, &ProviderManager::authenticate);
}

ProviderManager::~ProviderManager() = default;

PlatformDependentV3 *ProviderManager::builtInPlatform() { return defaultPlatform(); }

void ProviderManager::loadDefaultProviders()
{
    if (auto *platform = dynamic_cast<PlatformDependentV3 *>(d->platform);
        platform && !platform->isReady()) {
        // Once, however often the application asks: each readiness loads the files once.
        connect(platform, &PlatformDependentV3::readyChanged, this,
                &ProviderManager::slotLoadDefaultProvidersInternal,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        return;
    }
    QTimer::singleShot(0, this, &ProviderManager::slotLoadDefaultProvidersInternal);
}

void ProviderManager::slotLoadDefaultProvidersInternal()
{
    const QList<QUrl> files = d->platform->defaultProviderFiles();
    for (const QUrl &file : files) {
        addProviderFile(file);
    }
    if (d->pendingDownloads.isEmpty()) {
        Q_EMIT defaultProvidersLoaded();
    }
}

void ProviderManager::setAuthenticationSuppressed(bool suppressed)
{
    d->authenticationSuppressed = suppressed;
}

void ProviderManager::clear()
{
    d->providers.clear();
    d->fileToBaseUrl.clear();
}

void ProviderManager::addProviderFile(const QUrl &file)
{
    // QUrl(u"/path/file.xml") has no scheme: it names a file as surely as a file: URL does, and
    // no network request could fetch it.
    const bool path = file.scheme().isEmpty() && file.host().isEmpty() && !file.path().isEmpty();
    if (file.isLocalFile() || path) {
        QFile localFile(path ? file.path() : file.toLocalFile());
        if (!localFile.open(QIODevice::ReadOnly)) {
            qCWarning(SORVANE_DISCOVERY)
                << "ProviderManager::addProviderFile: could not open provider file: "
                << displayUrl(file) << localFile.errorString();
            Q_EMIT failedToLoad(file, localFile.exists() ? QNetworkReply::ContentAccessDenied
                                                         : QNetworkReply::ContentNotFoundError);
            return;
        }
        d->readBytes(localFile.readAll(), file);
        return;
    }

    const QString key = file.toString();
    if (d->pendingDownloads.contains(key)) {
        return;
    }
    QNetworkRequest request(file);
    // The platform's own managers may leave redirections to the caller; a provider file follows
    // those that keep the connection as safe as it was.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = d->platform->get(request);
    if (!reply) {
        // A platform plugin that sends nothing: report the file as not loaded, from the event
        // loop as a finished download would be.
        QMetaObject::invokeMethod(
            this, [this, file] { Q_EMIT failedToLoad(file, QNetworkReply::UnknownNetworkError); },
            Qt::QueuedConnection);
        return;
    }
    qCDebug(SORVANE_DISCOVERY) << "executing" << operationName(reply->operation()) << "for"
                               << reply->url();
    connect(reply, &QNetworkReply::finished, this, [this, key] { fileFinished(key); });
    // Deleted once finished even when the manager is gone by then.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    d->pendingDownloads.insert(key, reply);
}

void ProviderManager::fileFinished(const QString &url)
{
    QNetworkReply *reply = d->pendingDownloads.take(url);
    const QUrl file(url, QUrl::TolerantMode);
    if (!reply) {
        Q_EMIT failedToLoad(file, QNetworkReply::UnknownNetworkError);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        Q_EMIT failedToLoad(file, reply->error());
        return;
    }
    d->readBytes(reply->readAll(), file);
}

QList<QUrl> ProviderManager::defaultProviderFiles() { return d->platform->defaultProviderFiles(); }

void ProviderManager::addProviderFileToDefaultProviders(const QUrl &file)
{
    d->platform->addToDefaultProviderFiles(file);
    addProviderFile(file);
}

void ProviderManager::removeProviderFileFromDefaultProviders(const QUrl &file)
{
    d->platform->removeFromDefaultProviderFiles(file);
}

void ProviderManager::addProviderFromXml(const QString &providerXml)
{
    d->readText(providerXml, QUrl());
}

Provider ProviderManager::providerFor(const QUrl &file) const
{
    const auto baseUrl = d->fileToBaseUrl.constFind(file);
    return baseUrl == d->fileToBaseUrl.cend() ? Provider() : providerByUrl(*baseUrl);
}

Provider ProviderManager::providerByUrl(const QUrl &baseUrl) const
{
    return d->providers.value(baseUrl);
}

QList<Provider> ProviderManager::providers() const { return d->providers.values(); }

QList<QUrl> ProviderManager::providerFiles() const { return d->fileToBaseUrl.keys(); }

void ProviderManager::authenticate(QNetworkReply *reply, QAuthenticator *authenticator)
{
    const QUrl url = reply->url();
    const auto match =
        std::find_if(d->providers.keyBegin(), d->providers.keyEnd(),
                     [&](const BaseUrlKey &baseUrl) { return baseUrl.url().isParentOf(url); });
    // A request under no stored provider (none read yet, or all forgotten) answers with its own
    // credentials.
    if (match == d->providers.keyEnd()) {
        return;
    }
    const QUrl baseUrl = match->url();

    QString user;
    QString password;
    // A request goes out with its provider's pair, if it has one: a challenge of such a request
    // means the server rejected that pair, and the store has nothing better, only the user may.
    const bool firstChallenge = authenticator->user().isEmpty() &&
                                authenticator->password().isEmpty() &&
                                Internal::Identity::of(reply->request()).isAnonymous();
    if ((firstChallenge && d->platform->hasCredentials(baseUrl) &&
         d->platform->loadCredentials(baseUrl, user, password)) ||
        (!d->authenticationSuppressed &&
         d->platform->promptForCredentials(baseUrl, user, password))) {
        authenticator->setUser(user);
        authenticator->setPassword(password);
        return;
    }
    // The authenticator is left as it is, so the request ends with the server's 401 and its
    // headers; each pair answers one challenge at most, so nothing is sent again.
    if (firstChallenge) {
        qCWarning(SORVANE_DISCOVERY)
            << "ProviderManager::authenticate: No authentication credentials provided, "
               "aborting."
            << displayUrl(url);
    } else {
        qCWarning(SORVANE_DISCOVERY)
            << "ProviderManager::authenticate: The provider refused the credentials, "
               "aborting."
            << displayUrl(url);
    }
    Q_EMIT authenticationCredentialsMissing(d->providers.value(baseUrl));
}

void ProviderManager::proxyAuthenticationRequired(const QNetworkProxy &proxy,
                                                  QAuthenticator *authenticator)
{
    Q_UNUSED(proxy)
    Q_UNUSED(authenticator)
}

} // namespace Sorvane
