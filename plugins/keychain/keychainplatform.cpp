/*
 * Keeps a provider's user name and password in the desktop keyring as a small JSON text and leaves
 * the remaining calls to the built-in platform. Lookups go through stored(), which tries the
 * in-process table, then reads the keyring through run() and remembers the answer. Saves change
 * the table first and the keyring second, so a failed write still leaves this process with the new
 * pair. The table and the unreachable flag are shared by both paths under one mutex. Once that
 * flag is set, neither path starts another keyring job.
 */
#include "keychainplatform.h"

#include <Sorvane/providermanager.h>

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Info and above are logged by default; debug messages need the category switched on.
Q_LOGGING_CATEGORY(KEYCHAIN_LOG, "velk.sorvane.platform.keychain", QtInfoMsg)

// The keyring's entries of this library: one per provider, under its base URL.
const QString Service = QStringLiteral("sorvane");

// qtkeychain answers from the event loop, the platform interface at once. A keyring that never
// answers (libsecret without GLib's event dispatcher, a daemon that hangs) must not hang the
// caller: after this long it counts as unreachable.
constexpr int KeyringAnswerMs = 25000;

struct Outcome
{
    // Tells a timeout from a success: error starts as NoError, so it means nothing until this is
    // true.
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

// Runs the job to its end in a nested event loop. The job deletes itself when it finishes, also
// after the wait has given up on it.
Outcome run(QKeychain::Job *job)
{
    // Shared with the lambda because the job may finish after run() has returned; a plain local
    // would then be written to after its lifetime.
    auto outcome = std::make_shared<Outcome>();
    QEventLoop loop;
    // Becomes null when the loop is destroyed, so a late answer skips quit().
    QPointer<QEventLoop> waiting(&loop);
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome, waiting](QKeychain::Job *done) {
        outcome->finished = true;
        outcome->error = done->error();
        outcome->errorString = done->errorString();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done)) {
            outcome->text = read->textData();
        }
        if (waiting) {
            waiting->quit();
        }
    });
    job->setAutoDelete(true);
    job->start();
    // A job that finished inside start() has already called quit(), which does nothing to a loop
    // not yet running; entering exec() then would wait out the full timeout.
    if (!outcome->finished) {
        QTimer::singleShot(KeyringAnswerMs, &loop, &QEventLoop::quit);
        // User input is held back, but timers, sockets and queued calls still run, so other code
        // can call into this class during the wait. Callers must therefore not hold the mutex
        // here.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return *outcome;
}

// The same base URL with or without its final slash names one entry.
QString entryKey(const QUrl &baseUrl)
{
    // Paths such as "/ocs/./v1/" and "/ocs/v1" on one host give the same key. Reads, writes and
    // deletes must all use this form to meet the same entry.
    return baseUrl.adjusted(QUrl::StripTrailingSlash | QUrl::NormalizePathSegments).toString();
}

QString displayUrl(const QUrl &url) { return url.toDisplayString(QUrl::RemovePassword); }

} // namespace

KeychainPlatform::KeychainPlatform() : builtIn(Sorvane::ProviderManager::builtInPlatform())
{
    // Ready as the built-in platform is, which the jobs wait for.
    connect(builtIn, &PlatformDependentV3::readyChanged, this, &PlatformDependentV3::readyChanged);
}

KeychainPlatform::~KeychainPlatform() = default;

bool KeychainPlatform::reachable(const QString &what, const QString &error)
{
    // The flag is tested and set under the lock, so concurrent failures log one warning. Nothing
    // here resets it, so it holds for the life of the object. The constant false lets a failed
    // save return this call directly.
    QMutexLocker locker(&lock);
    if (!unreachable) {
        unreachable = true;
        qCWarning(KEYCHAIN_LOG).noquote()
            << "cannot" << what << "the keyring (Secret Service):" << error
            << "- credentials are kept in memory only";
    }
    return false;
}

std::optional<KeychainPlatform::Pair> KeychainPlatform::stored(const QUrl &baseUrl)
{
    if (baseUrl.isEmpty()) {
        return std::nullopt;
    }
    const QString key = entryKey(baseUrl);
    {
        // This scope ends before run(): the mutex is not recursive, and a call re-entering from
        // the nested loop would deadlock on it.
        QMutexLocker locker(&lock);
        // Looked up before the flag, so pairs held in memory are still found after the keyring has
        // failed.
        if (const auto it = known.constFind(key); it != known.cend()) {
            return *it;
        }
        if (unreachable) {
            return std::nullopt;
        }
    }
    auto *job = new QKeychain::ReadPasswordJob(Service);
    job->setKey(key);
    const Outcome outcome = run(job);
    // Stays empty when there is no entry or an unusable one, and is remembered that way, so the
    // keyring is not asked again. Failures return earlier and are not remembered.
    std::optional<Pair> pair;
    if (!outcome.finished) {
        reachable(QStringLiteral("read"), QStringLiteral("no answer"));
        return std::nullopt;
    }
    if (outcome.error == QKeychain::NoError) {
        // Text that is not a JSON object yields an empty object, hence an empty user name, and
        // takes the warning branch below.
        const QJsonObject entry = QJsonDocument::fromJson(outcome.text.toUtf8()).object();
        const QString user = entry.value(QLatin1String("user")).toString();
        if (user.isEmpty()) {
            // Not an entry this plugin wrote: the text itself is never shown, it may be a secret.
            qCWarning(KEYCHAIN_LOG) << "the keyring's entry for" << displayUrl(baseUrl)
                                    << "holds no user name; it is not used";
        } else {
            pair = Pair(user, entry.value(QLatin1String("password")).toString());
        }
    } else if (outcome.error != QKeychain::EntryNotFound) {
        reachable(QStringLiteral("read"), outcome.errorString);
        return std::nullopt;
    }
    QMutexLocker locker(&lock);
    known.insert(key, pair);
    return pair;
}

bool KeychainPlatform::hasCredentials(const QUrl &baseUrl) { return stored(baseUrl).has_value(); }

bool KeychainPlatform::loadCredentials(const QUrl &baseUrl, QString &user, QString &password)
{
    // On false, user and password are left as the caller passed them.
    const std::optional<Pair> pair = stored(baseUrl);
    if (!pair) {
        return false;
    }
    std::tie(user, password) = *pair;
    return true;
}

bool KeychainPlatform::promptForCredentials(const QUrl &baseUrl, QString &user, QString &password)
{
    return builtIn->promptForCredentials(baseUrl, user, password);
}

bool KeychainPlatform::saveCredentials(const QUrl &baseUrl, const QString &user,
                                       const QString &password)
{
    if (baseUrl.isEmpty()) {
        return false;
    }
    const QString key = entryKey(baseUrl);
    const bool forget = user.isEmpty() && password.isEmpty();
    // Left empty when forgetting, which the table reads as "known to have no entry": later lookups
    // find nothing even if the deletion fails.
    std::optional<Pair> pair;
    if (!forget) {
        pair = Pair(user, password);
    }
    bool unreached = false;
    {
        QMutexLocker locker(&lock);
        // Whatever the keyring says, this process goes on with the pair it was given.
        known.insert(key, pair);
        unreached = unreachable;
    }
    if (unreached) {
        return false;
    }
    Outcome outcome;
    if (forget) {
        auto *job = new QKeychain::DeletePasswordJob(Service);
        job->setKey(key);
        outcome = run(job);
        // Deleting an entry that was never there counts as success, since the result is the one
        // asked for.
        if (outcome.error == QKeychain::EntryNotFound) {
            return true;
        }
    } else {
        auto *job = new QKeychain::WritePasswordJob(Service);
        job->setKey(key);
        job->setTextData(
            QString::fromUtf8(QJsonDocument(QJsonObject{{QLatin1String("user"), user},
                                                        {QLatin1String("password"), password}})
                                  .toJson(QJsonDocument::Compact)));
        outcome = run(job);
    }
    // Tested before the error, which still reads NoError after a timeout.
    if (!outcome.finished) {
        return reachable(QStringLiteral("write to"), QStringLiteral("no answer"));
    }
    if (outcome.error != QKeychain::NoError) {
        return reachable(QStringLiteral("write to"), outcome.errorString);
    }
    return true;
}

// --- the rest is the built-in platform's ------------------------------------------------------

QList<QUrl> KeychainPlatform::defaultProviderFiles() { return builtIn->defaultProviderFiles(); }
void KeychainPlatform::addToDefaultProviderFiles(const QUrl &url)
{
    builtIn->addToDefaultProviderFiles(url);
}
void KeychainPlatform::removeFromDefaultProviderFiles(const QUrl &url)
{
    builtIn->removeFromDefaultProviderFiles(url);
}
void KeychainPlatform::setProviderEnabled(const QUrl &baseUrl, bool enabled)
{
    builtIn->setProviderEnabled(baseUrl, enabled);
}
bool KeychainPlatform::isProviderEnabled(const QUrl &baseUrl)
{
    return builtIn->isProviderEnabled(baseUrl);
}
QNetworkReply *KeychainPlatform::get(const QNetworkRequest &request)
{
    return builtIn->get(request);
}
QNetworkReply *KeychainPlatform::post(const QNetworkRequest &request, QIODevice *data)
{
    return builtIn->post(request, data);
}
QNetworkReply *KeychainPlatform::post(const QNetworkRequest &request, const QByteArray &data)
{
    return builtIn->post(request, data);
}
void KeychainPlatform::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    builtIn->setNetworkAccessManager(manager);
}
QNetworkAccessManager *KeychainPlatform::networkAccessManager()
{
    return builtIn->networkAccessManager();
}
QNetworkReply *KeychainPlatform::deleteResource(const QNetworkRequest &request)
{
    return builtIn->deleteResource(request);
}
QNetworkReply *KeychainPlatform::put(const QNetworkRequest &request, QIODevice *data)
{
    return builtIn->put(request, data);
}
QNetworkReply *KeychainPlatform::put(const QNetworkRequest &request, const QByteArray &data)
{
    return builtIn->put(request, data);
}
// Matches the readyChanged signal forwarded in the constructor: state and signal come from the
// same object.
bool KeychainPlatform::isReady() { return builtIn->isReady(); }
