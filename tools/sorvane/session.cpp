#include "session.h"

#include "credentials.h"
#include "keyring.h"

#include <Sorvane/cachepolicy.h>

#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;
using namespace Sorvane;

namespace SorvaneCli {

namespace {

QString serviceName(Service service)
{
    switch (service) {
    case Service::None:
        break;
    case Service::Content:
        return u"content"_s;
    case Service::Comment:
        return u"comment"_s;
    case Service::KnowledgeBase:
        return u"knowledgebase"_s;
    case Service::Forum:
        return u"forum"_s;
    case Service::Event:
        return u"event"_s;
    case Service::Achievement:
        return u"achievement"_s;
    case Service::BuildService:
        return u"build"_s;
    case Service::AccountData:
        return u"account data"_s;
    case Service::Person:
        return u"person"_s;
    case Service::Friend:
        return u"friend"_s;
    case Service::Fan:
        return u"fan"_s;
    case Service::Message:
        return u"message"_s;
    case Service::Activity:
        return u"activity"_s;
    }
    return QString();
}

bool offers(const Provider &provider, Service service)
{
    switch (service) {
    case Service::None:
        break;
    case Service::Content:
        return provider.hasContentService();
    // Provider files seldom list the comments and the knowledge base as services of their own:
    // a content service answers them too.
    case Service::Comment:
        return provider.hasCommentService() || provider.hasContentService();
    case Service::KnowledgeBase:
        return provider.hasKnowledgebaseService() || provider.hasContentService();
    case Service::Forum:
        return provider.hasForumService();
    case Service::Event:
        // Providers do not tell whether they have one: any provider will do.
        return true;
    case Service::Achievement:
        return provider.hasAchievementService();
    // Provider files name no version for these: any provider may offer them.
    case Service::BuildService:
    case Service::AccountData:
        return true;
    case Service::Person:
        return provider.hasPersonService();
    case Service::Friend:
        return provider.hasFriendService();
    case Service::Fan:
        return provider.hasFanService();
    case Service::Message:
        return provider.hasMessageService();
    case Service::Activity:
        return provider.hasActivityService();
    }
    return true;
}

// Base URLs compare equal with or without their trailing slash.
QUrl comparable(const QUrl &url)
{
    return url.adjusted(QUrl::StripTrailingSlash | QUrl::NormalizePathSegments);
}

// What the command line names, as a URL: http, https and file URLs stay, anything else is a path.
QUrl providerFileUrl(const QString &file)
{
    const QUrl url(file, QUrl::TolerantMode);
    const QString scheme = url.scheme();
    if (scheme == u"http"_s || scheme == u"https"_s || scheme == u"file"_s) {
        return url;
    }
    return QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
}

} // namespace

QString networkErrorText(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::OperationCanceledError) {
        // Nothing but the platform's transfer timeout cancels a transfer that the program did
        // not abort itself.
        return u"no answer (the transfer timed out)"_s;
    }
    // ConnectionRefusedError reads as "connection refused".
    QString name = QString::fromLatin1(
        QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(int(error)));
    if (name.isEmpty()) {
        return u"network error %1"_s.arg(int(error));
    }
    name.chop(name.endsWith(u"Error"_s) ? 5 : 0);
    name.replace(QRegularExpression(u"(?<=[a-z])(?=[A-Z])"_s), u" "_s);
    return name.toLower();
}

void Waiter::done()
{
    m_done = true;
    m_loop.quit();
}

bool Waiter::wait(const QDeadlineTimer &deadline)
{
    if (m_done) {
        return true;
    }
    QTimer timer;
    timer.setSingleShot(true);
    if (!deadline.isForever()) {
        QObject::connect(&timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
        timer.start(int(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX)));
    }
    m_loop.exec();
    return m_done;
}

Session::Session(const Settings &settings)
    : m_settings(settings),
      m_deadline(settings.timeout.count() > 0 ? QDeadlineTimer(settings.timeout)
                                              : QDeadlineTimer(QDeadlineTimer::Forever)),
      m_manager(settings.platformPlugin ? ProviderManager::ProviderFlags()
                                        : ProviderManager::DefaultPlatformOnly)
{
    if (settings.cache) {
        CachePolicy cache = CachePolicy::standard();
        cache.setDirectory(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           u"/sorvane"_s);
        CachePolicy::setDefaultPlatformPolicy(cache);
    }
    QObject::connect(&m_manager, &ProviderManager::providerAdded, &m_manager,
                     [this](const Provider &provider) {
                         // A later entry with the same base URL replaces the earlier one in its
                         // place. Looked up by its comparable form, made once per entry: a search
                         // through the list made the reading of a large providers file quadratic.
                         const QUrl key = comparable(provider.baseUrl());
                         const auto same = m_providerIndex.constFind(key);
                         if (same != m_providerIndex.cend()) {
                             m_providers[*same] = provider;
                         } else {
                             m_providerIndex.insert(key, m_providers.size());
                             m_providers.append(provider);
                         }
                     });
    QObject::connect(&m_manager, &ProviderManager::failedToLoad, &m_manager,
                     [this](const QUrl &file, QNetworkReply::NetworkError error) {
                         m_failedFiles.append(file.toString() + u": "_s + networkErrorText(error));
                         m_pendingFiles.removeAll(file.toString());
                         if (m_pendingFiles.isEmpty() && m_discovery) {
                             m_discovery->done();
                         }
                     });
    // Emitted after every file that was read, once no download is pending any more.
    QObject::connect(&m_manager, &ProviderManager::defaultProvidersLoaded, &m_manager, [this] {
        m_pendingFiles.clear();
        if (m_discovery) {
            m_discovery->done();
        }
    });
    QObject::connect(&m_manager, &ProviderManager::authenticationCredentialsMissing, &m_manager,
                     [this] { m_credentialsMissing = true; });
}

Session::~Session() = default;

void Session::setPasswordOnDemand(bool onDemand) { m_askPasswordFirst = !onDemand; }

bool Session::wantCredentials()
{
    if (m_settings.user.isEmpty() || m_credentialsSaved || m_askPasswordFirst) {
        return false;
    }
    m_askPasswordFirst = true;
    return true;
}

Failure Session::timedOut(Exit exit, const QString &what) const
{
    return Failure{exit, u"no answer within %1 s while %2 (see --timeout)"_s.arg(
                             QString::number(m_settings.timeout.count()), what)};
}

void Session::addProviderFile(const QString &file)
{
    const QUrl url = providerFileUrl(file);
    if (url.isLocalFile()) {
        // The manager only warns about a file it cannot open; say it here, as the error it is.
        QFile local(url.toLocalFile());
        if (!local.open(QIODevice::ReadOnly) || QFileInfo(local).isDir()) {
            throw Failure{Exit::Discovery, u"cannot read the providers file %1: %2"_s.arg(
                                               file, local.errorString())};
        }
    } else {
        m_pendingFiles.append(url.toString());
    }
    m_manager.addProviderFile(url);
}

QString Session::sources() const
{
    return m_settings.providerFiles.isEmpty() ? u"the default provider files"_s
                                              : m_settings.providerFiles.join(u", "_s);
}

void Session::discover()
{
    if (m_discovered) {
        return;
    }
    m_discovered = true;

    QStringList files = m_settings.providerFiles;
    if (files.isEmpty()) {
        for (const QUrl &file : m_manager.defaultProviderFiles()) {
            files.append(file.toString());
        }
    }
    // One file after the other, so that the providers keep the order of the files and of the
    // entries in each, whichever download finishes first: `providers` lists them in that order
    // and the commands pick the first that fits from it.
    const auto forget = qScopeGuard([this] { m_discovery = nullptr; });
    for (const QString &file : std::as_const(files)) {
        Waiter waiter;
        m_discovery = &waiter;
        addProviderFile(file);
        if (!m_pendingFiles.isEmpty() && !wait(waiter)) {
            throw timedOut(Exit::Discovery, u"loading "_s + m_pendingFiles.join(u", "_s));
        }
        m_discovery = nullptr;
    }
    if (!m_failedFiles.isEmpty()) {
        throw Failure{Exit::Discovery,
                      u"cannot load the providers file "_s + m_failedFiles.join(u"; "_s)};
    }
    if (m_providers.isEmpty()) {
        throw Failure{Exit::Discovery, u"no provider in "_s + sources()};
    }
}

QList<Provider> Session::providers()
{
    discover();
    return m_providers;
}

Provider Session::provider(Service service)
{
    discover();
    Provider chosen;
    if (!m_settings.providerUrl.isEmpty()) {
        const QUrl wanted = comparable(QUrl(m_settings.providerUrl, QUrl::TolerantMode));
        QStringList known;
        for (const Provider &provider : std::as_const(m_providers)) {
            known.append(provider.baseUrl().toString());
            if (comparable(provider.baseUrl()) == wanted) {
                chosen = provider;
            }
        }
        if (!chosen.isValid()) {
            throw Failure{Exit::Discovery,
                          u"no provider %1 in %2 (it names %3)"_s.arg(
                              m_settings.providerUrl, sources(), known.join(u", "_s))};
        }
        if (!offers(chosen, service)) {
            throw Failure{Exit::Discovery, u"%1 offers no %2 service"_s.arg(m_settings.providerUrl,
                                                                            serviceName(service))};
        }
    } else {
        const auto it = std::find_if(m_providers.cbegin(), m_providers.cend(),
                                     [service](const Provider &p) { return offers(p, service); });
        if (it == m_providers.cend()) {
            throw Failure{Exit::Discovery, u"no provider in %1 offers the %2 service"_s.arg(
                                               sources(), serviceName(service))};
        }
        chosen = *it;
    }
    if (!m_credentialsSaved && useStoredLogin(chosen)) {
        m_credentialsSaved = true;
    }
    if (!m_settings.user.isEmpty() && !m_credentialsSaved && m_askPasswordFirst) {
        const QString password = readPassword(m_settings.user, chosen.baseUrl().toString());
        // Jobs answer authentication challenges from these; the built-in platform keeps them in
        // memory only.
        chosen.saveCredentials(m_settings.user, password);
        m_credentialsSaved = true;
    }
    return chosen;
}

namespace {

// The library's sentence, as the program's messages start: in lower case, after the command.
QString sentence(const Metadata &metadata)
{
    QString text = metadata.errorString();
    if (text.size() > 1 && text.at(1).isLower()) {
        text[0] = text.at(0).toLower();
    }
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    return text;
}

} // namespace

bool Session::useStoredLogin(Provider &provider)
{
    Sorvane::PlatformDependent *store = m_settings.storedLogin ? keyring() : nullptr;
    // A password in the environment is meant for this run: it stands before the stored one.
    if (!store ||
        (!m_settings.user.isEmpty() && !qEnvironmentVariableIsEmpty("SORVANE_PASSWORD"))) {
        return false;
    }
    QString user;
    QString password;
    if (!store->loadCredentials(provider.baseUrl(), user, password) ||
        (!m_settings.user.isEmpty() && user != m_settings.user)) {
        return false;
    }
    // In memory, for the requests of this run; the keyring already holds the pair.
    provider.saveCredentials(user, password);
    m_settings.user = user;
    m_storedLoginUsed = true;
    return true;
}

template<class Job>
Metadata Session::await(Job *job, const std::function<void()> &take,
                        const std::function<void(Job *, QObject *)> &connect)
{
    if (!job) {
        throw Failure{Exit::Usage, u"these arguments do not form a request "
                                   u"(an id may not be \".\" or \"..\")"_s};
    }
    Waiter waiter;
    Metadata metadata;
    // The guard ends the connection when this function leaves, also by a time-out: the job may
    // still finish later, and must not reach the locals then.
    QObject guard;
    if (connect) {
        connect(job, &guard);
    }
    QObject::connect(job, &Job::finished, &guard, [&](Job *) {
        metadata = job->metadata();
        if (metadata.error() == Metadata::Success && take) {
            take();
        }
        waiter.done();
    });
    m_credentialsMissing = false;
    job->start();
    if (!wait(waiter)) {
        job->abort();
        throw timedOut(Exit::Transport, u"waiting for the provider"_s);
    }
    check(metadata);
    return metadata;
}

Metadata Session::run(BaseJob *job, const std::function<void()> &take)
{
    return await<BaseJob>(job, take, {});
}

Metadata Session::runPages(AllPagesJobBase *job, const std::function<void()> &take,
                           const std::function<void(int, int)> &progress)
{
    return await<AllPagesJobBase>(job, take, [&progress](AllPagesJobBase *pages, QObject *guard) {
        QObject::connect(pages, &AllPagesJobBase::progress, guard, progress);
    });
}

void Session::check(const Metadata &metadata) const
{
    if (metadata.error() == Metadata::TransportError) {
        if (m_credentialsMissing || metadata.statusCode() == 401) {
            QString text;
            if (m_settings.user.isEmpty()) {
                text = u"the provider asks for credentials: give --user NAME"_s;
                if (keyring()) {
                    text += u" or run 'sorvane login --user NAME'"_s;
                }
            } else {
                text = u"the provider refused the credentials of "_s + m_settings.user;
                if (m_storedLoginUsed) {
                    text += u" that 'sorvane login' stored (run it again, or 'sorvane logout')"_s;
                }
            }
            throw Failure{Exit::Credentials, text, metadata};
        }
        throw Failure{Exit::Transport, sentence(metadata), metadata};
    }
    // The library's outcome: 100 (or the older form's "ok") is success, every other code fails.
    if (metadata.error() == Metadata::StatusError) {
        throw Failure{Exit::Status, sentence(metadata), metadata};
    }
}

} // namespace SorvaneCli
