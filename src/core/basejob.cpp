#include "basejob.h"
#include "basejob_p.h"
#include "credentialattributes_p.h"
#include "envelope_p.h"
#include "multipartdevice_p.h"
#include "platformdependent.h"
#include "platformdependent_v3.h"
#include "retrypolicy_p.h"
#include "sorvane_debug.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

namespace Sorvane {

namespace {

QEvent::Type startEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool isRedirection(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307;
}

int effectivePort(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.port(scheme == QLatin1String("https")  ? 443
                    : scheme == QLatin1String("http") ? 80
                                                      : -1);
}

// Credentials travel to the origin they were given for, never to another host or port and never
// from https down to http.
bool sameOrigin(const QUrl &from, const QUrl &to)
{
    return from.scheme() == to.scheme() && from.host() == to.host() &&
           effectivePort(from) == effectivePort(to);
}

// Redirections lead to other HTTP resources only: a file:, ftp: or data: target would hand a
// local file or made-up bytes to the job as the server's answer.
bool isHttpScheme(const QUrl &url)
{
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString authenticationText(bool answered)
{
    return answered ? QStringLiteral("Authentication failed: the server refused the credentials")
                    : QStringLiteral("Authentication required: no credentials to answer the "
                                     "server with");
}

// One origin as one network access manager reaches it.
QString originOf(const QNetworkAccessManager *manager, const QUrl &url)
{
    return QString::number(quintptr(manager), 16) + QLatin1Char(' ') + url.scheme() +
           QLatin1String("://") + url.host() + QLatin1Char(':') +
           QString::number(effectivePort(url));
}

// For each origin and manager, the pair that answered its last challenge (which the manager
// keeps and sends again unasked on every later request to that origin).
struct AnsweredOrigin
{
    // A manager made after this one ended may have its address, and none of its logins: the
    // entry counts only while this manager lives.
    QPointer<const QNetworkAccessManager> manager;
    std::pair<QString, QString> pair;
};
thread_local QHash<QString, AnsweredOrigin> answeredOrigins;

} // namespace

Metadata BaseJobPrivate::sharedMetadata(Metadata::Error error)
{
    static const Metadata success;
    static const Metadata statusError = [] {
        Metadata metadata;
        metadata.setError(Metadata::StatusError);
        return metadata;
    }();
    if (error == Metadata::Success) {
        return success;
    }
    Q_ASSERT(error == Metadata::StatusError);
    return statusError;
}

BaseJob::BaseJob(PlatformDependent *internals)
    : QObject(nullptr), d(std::make_unique<BaseJobPrivate>(internals))
{}

BaseJob::~BaseJob() { d->released(this); }

Metadata BaseJob::metadata() const { return d->metadata; }

bool BaseJob::isAborted() const { return d->aborted; }

PlatformDependent *BaseJob::internals() { return d->platform; }

void BaseJob::setMetadata(const Metadata &data) const { d->metadata = data; }

void BaseJob::setAnswerReader(AnswerReader reader) { d->answerReader = reader; }

QNetworkRequest BaseJob::withCurrentCredentials(const QNetworkRequest &request)
{
    // Until a challenge was answered on this thread there is nothing to send in its place.
    if (answeredOrigins.isEmpty() || !d->platform) {
        return request;
    }
    const QString user = request.attribute(Internal::UserAttribute).toString();
    if (user.isEmpty()) {
        return request;
    }
    const auto last =
        answeredOrigins.constFind(originOf(d->platform->networkAccessManager(), request.url()));
    // An entry of a manager that ended is dropped with the next answered challenge.
    if (last == answeredOrigins.cend() || last->manager.isNull()) {
        return request;
    }
    const std::pair<QString, QString> own{
        user, request.attribute(Internal::PasswordAttribute).toString()};
    if (last->pair == own) {
        return request;
    }
    // Another user's pair would go out: the server already asked this origin for credentials,
    // so this request's own pair is sent in its place. A server that wants another scheme
    // answers 401, and the challenge is answered as always.
    QNetworkRequest current = request;
    current.setRawHeader("Authorization",
                         "Basic " +
                             QByteArray(own.first.toUtf8() + ':' + own.second.toUtf8()).toBase64());
    return current;
}

void BaseJob::start()
{
    if (d->started) {
        return;
    }
    d->started = true;
    // As a zero-delay single-shot timer would: one event posted to the job, read in event().
    QCoreApplication::postEvent(this, new QEvent(startEvent()));
}

void BaseJob::abort()
{
    if (d->holders > 1) {
        --d->holders;
        return;
    }
    d->aborted = true;
    if (d->retryPending) {
        // Between two attempts of a retried GET: the request counts as in flight.
        d->retryPending = false;
        d->released(this);
        Q_EMIT finished(this);
    }
    if (d->reply) {
        d->reply->abort();
        if (d->reply) {
            d->reply->deleteLater();
        }
    }
    deleteLater();
}

void BaseJob::doWork()
{
    // A readyChanged() that arrives once the request is out changes nothing.
    if (d->aborted || d->sent) {
        return;
    }
    if (auto *platform = dynamic_cast<PlatformDependentV3 *>(d->platform);
        platform && !platform->isReady()) {
        connect(platform, &PlatformDependentV3::readyChanged, this, &BaseJob::doWork,
                Qt::UniqueConnection);
        return;
    }
    d->sent = true;
    // A job made from a provider without a platform object has nothing to send through.
    QNetworkReply *reply = d->platform ? executeRequest() : nullptr;
    d->reply = reply;
    if (!reply) {
        finishWithoutReply();
        return;
    }
    qCDebug(SORVANE_JOBS) << "executing" << operationName(reply->operation()) << "request for"
                         << reply->url();
    connect(reply, &QNetworkReply::finished, this, &BaseJob::dataFinished);
    forwardProgress();
    if (QNetworkAccessManager *manager = reply->manager()) {
        connect(manager, &QNetworkAccessManager::authenticationRequired, this,
                &BaseJob::authenticationRequired);
    }
    // The line is only written while the category is on: without it nobody needs the signal.
    if (SORVANE_JOBS().isDebugEnabled()) {
        connect(reply, &QNetworkReply::errorOccurred, reply, [](QNetworkReply::NetworkError code) {
            qCDebug(SORVANE_JOBS) << "error found" << code;
        });
    }
}

namespace {

const QMetaMethod &uploadProgressSignal()
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&BaseJob::uploadProgress);
    return signal;
}

const QMetaMethod &downloadProgressSignal()
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&BaseJob::downloadProgress);
    return signal;
}

} // namespace

// Most jobs have nobody listening to their progress: the reply's reports are connected when
// the request goes out only if someone listens by then, else when someone starts listening.
void BaseJob::forwardProgress()
{
    // The job's current reply: the one sent first or after a redirection.
    d->progressFromReply = true;
    d->uploadForwarded = false;
    d->downloadForwarded = false;
    if (!d->progressListened.load(std::memory_order_relaxed)) {
        return;
    }
    if (isSignalConnected(uploadProgressSignal())) {
        forwardUploadProgress();
    }
    if (isSignalConnected(downloadProgressSignal())) {
        forwardDownloadProgress();
    }
}

void BaseJob::forwardUploadProgress()
{
    QNetworkReply *reply = d->progressReply();
    if (d->uploadForwarded || !reply) {
        return;
    }
    d->uploadForwarded = true;
    // Qt closes an upload with a report of 0 of 0; the last report keeps the body's length.
    connect(reply, &QNetworkReply::uploadProgress, this,
            [this, reported = false](qint64 sent, qint64 total) mutable {
                if (reported && sent == 0 && total == 0) {
                    return;
                }
                reported = reported || total > 0;
                Q_EMIT uploadProgress(sent, total);
            });
}

void BaseJob::forwardDownloadProgress()
{
    QNetworkReply *reply = d->progressReply();
    if (d->downloadForwarded || !reply) {
        return;
    }
    d->downloadForwarded = true;
    connect(reply, &QNetworkReply::downloadProgress, this, &BaseJob::downloadProgress);
}

void BaseJob::connectNotify(const QMetaMethod &signal)
{
    const bool upload = signal == uploadProgressSignal();
    if (!upload && signal != downloadProgressSignal()) {
        return;
    }
    d->progressListened.store(true, std::memory_order_relaxed);
    if (thread() != QThread::currentThread()) {
        // The job's state belongs to its thread.
        QMetaObject::invokeMethod(
            this, [this, upload] { upload ? forwardUploadProgress() : forwardDownloadProgress(); },
            Qt::QueuedConnection);
        return;
    }
    upload ? forwardUploadProgress() : forwardDownloadProgress();
}

bool BaseJob::event(QEvent *event)
{
    if (event->type() == startEvent()) {
        doWork();
        return true;
    }
    // A finished job takes its reply along in the same pass of the event loop, the reply first,
    // as two deferred deletions scheduled one after the other would.
    if (event->type() == QEvent::DeferredDelete && d->done && d->reply) {
        QNetworkReply *reply = d->reply;
        d->reply = nullptr;
        delete reply;
    }
    return QObject::event(event);
}

void BaseJob::finishWithoutReply()
{
    // The platform handed back no reply: report it from the event loop, as a reply would.
    QTimer::singleShot(0, this, [this] {
        Metadata metadata;
        metadata.setError(Metadata::TransportError);
        metadata.setStatusString(QStringLiteral("The platform sent no request"));
        d->metadata = metadata;
        d->released(this);
        Q_EMIT finished(this);
        deleteLater();
    });
}

void BaseJob::dataFinished()
{
    QNetworkReply *reply = d->reply;
    if (!reply) {
        return;
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (!d->aborted && !d->authenticationEnded && d->retryLater(this, reply)) {
        return;
    }
    // A cancellation the job did not ask for (a transfer timeout, someone else's abort) is a
    // failure; only the job's own abort() ends in Success.
    bool failed = error != QNetworkReply::NoError &&
                  (error != QNetworkReply::OperationCanceledError || !d->aborted);
    const bool authenticationEnded = d->authenticationEnded;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString redirectionText;
    if (error == QNetworkReply::NoError && isRedirection(status)) {
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        const QNetworkRequest previous = reply->request();
        QUrl url;
        if (target.isRelative()) {
            url = previous.url().resolved(target);
            qCDebug(SORVANE_JOBS) << "resolving relative URL redirection to" << url.toString();
        } else {
            url = target;
            qCDebug(SORVANE_JOBS) << "resolving absolute URL redirection to" << url.toString();
        }
        const bool follow = !target.isEmpty() && url.isValid() && isHttpScheme(url) &&
                            reply->operation() == QNetworkAccessManager::GetOperation;
        if (follow && d->redirections < BaseJobPrivate::MaxRedirections) {
            ++d->redirections;
            QNetworkRequest request = previous;
            request.setUrl(url);
            if (!sameOrigin(previous.url(), url)) {
                request.setAttribute(Internal::UserAttribute, QVariant());
                request.setAttribute(Internal::PasswordAttribute, QVariant());
            }
            reply->deleteLater();
            QNetworkReply *next = d->platform->get(withCurrentCredentials(request));
            d->reply = next;
            if (!next) {
                finishWithoutReply();
                return;
            }
            connect(next, &QNetworkReply::finished, this, &BaseJob::dataFinished);
            forwardProgress();
            return;
        }
        failed = true;
        if (follow) {
            redirectionText = QStringLiteral("Too many redirections: gave up after %1")
                                  .arg(BaseJobPrivate::MaxRedirections);
        } else if (!target.isEmpty() && url.isValid() && !isHttpScheme(url)) {
            redirectionText =
                QStringLiteral("Redirection to a %1: URL not followed").arg(url.scheme());
        }
    }

    d->done = true;
    if (failed) {
        d->metadata.setError(Metadata::TransportError);
        d->metadata.setStatusCode(status);
        if (!redirectionText.isEmpty()) {
            d->metadata.setStatusString(redirectionText);
        } else if (authenticationEnded || status == 401 ||
                   error == QNetworkReply::AuthenticationRequiredError) {
            d->metadata.setStatusCode(401);
            d->metadata.setStatusString(authenticationText(!d->answered.isEmpty()));
        } else if (const auto *body =
                       findChild<MultipartDevice *>(QString(), Qt::FindDirectChildrenOnly);
                   body && !body->failure().isEmpty()) {
            // The upload's own reason: the network only sees a body that stopped.
            d->metadata.setStatusString(body->failure());
        } else {
            d->metadata.setStatusString(reply->errorString());
        }
        d->metadata.setHeaders(reply->rawHeaderPairs());
    } else if (error == QNetworkReply::OperationCanceledError) {
        d->metadata.setError(Metadata::Success);
    } else {
        // The answer ends at its first zero byte. The typed jobs' reader cuts it there in the
        // pass that checks its bytes.
        QByteArray body = reply->readAll();
        // Shares the bytes, for the message of an answer that turns out to be no OCS document.
        const QByteArray answer = body;
        // The reading of the answer decides its outcome: it alone knows whether the answer came
        // whole and in which form it gave its status.
        d->metadata = BaseJobPrivate::sharedMetadata(Metadata::StatusError);
        if (d->answerReader) {
            d->answerReader(this, std::move(body));
        } else {
            if (const auto zero = body.indexOf('\0'); zero >= 0) {
                body.truncate(zero);
            }
            const QString text = QString::fromUtf8(body);
            body = QByteArray();
            parse(text);
        }
        Internal::describeForeignAnswer(d->metadata, reply, answer);
        d->metadata.setFromCache(
            reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool());
    }

    d->released(this);
    Q_EMIT finished(this);
    // The reply goes with the job (event()).
    deleteLater();
}

bool BaseJobPrivate::retryLater(BaseJob *job, QNetworkReply *reply)
{
    const std::chrono::milliseconds wait = Internal::retryDelay(platform, reply, retries);
    if (wait.count() < 0) {
        return false;
    }
    ++retries;
    const QNetworkRequest request = reply->request();
    qCDebug(SORVANE_JOBS) << "retrying" << reply->url() << "in" << wait.count() << "ms";
    reply->deleteLater();
    this->reply = nullptr;
    // A retried request reports no progress.
    progressFromReply = false;
    retryPending = true;
    QTimer::singleShot(wait, job, [this, job, request] {
        if (aborted) {
            return;
        }
        retryPending = false;
        QNetworkReply *next = platform->get(job->withCurrentCredentials(request));
        this->reply = next;
        if (!next) {
            job->finishWithoutReply();
            return;
        }
        QObject::connect(next, &QNetworkReply::finished, job, &BaseJob::dataFinished);
    });
    return true;
}

void BaseJob::authenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator)
{
    // Challenges of other requests are theirs to answer.
    if (d->done || reply != d->reply) {
        return;
    }
    // The request's own pair first, then what the provider manager put on the authenticator
    // (stored or prompted credentials); each pair answers one challenge at most. When none is
    // left the authenticator stays as it is and the request ends with the server's 401.
    const QNetworkRequest request = reply->request();
    const std::pair<QString, QString> own{
        request.attribute(Internal::UserAttribute).toString(),
        request.attribute(Internal::PasswordAttribute).toString()};
    const std::pair<QString, QString> offered{authenticator->user(), authenticator->password()};
    for (const auto &candidate : {own, offered}) {
        if (!candidate.first.isEmpty() && !d->answered.contains(candidate)) {
            d->answered.append(candidate);
            d->lastAnswer = candidate;
            // The entries of managers that ended go first: they could never count again.
            for (auto entry = answeredOrigins.begin(); entry != answeredOrigins.end();) {
                entry = entry->manager.isNull() ? answeredOrigins.erase(entry) : std::next(entry);
            }
            answeredOrigins.insert(originOf(reply->manager(), reply->url()),
                                   {reply->manager(), candidate});
            authenticator->setUser(candidate.first);
            authenticator->setPassword(candidate.second);
            return;
        }
    }
    if (offered != d->lastAnswer) {
        // Someone changed the authenticator to a pair already refused: only ending the request
        // keeps it from being sent again.
        d->authenticationEnded = true;
        reply->abort();
    }
}

} // namespace Sorvane
