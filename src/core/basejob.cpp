#include "basejob.h"
#include "basejob_p.h"
#include "credentialattributes_p.h"
#include "envelope_p.h"
#include "multipartdevice_p.h"
#include "platformdependent.h"
#include "platformdependent_v3.h"
#include "retrypolicy_p.h"
#include "sorvane_debug.h"

#include <algorithm>
#include <QAuthenticator>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>
#include <vector>

namespace Sorvane {

namespace {

QEvent::Type startEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace

// The jobs a thread started and has not run yet, run from one posted event: with an event per
// job, thousands of jobs started at once would each sit in the thread's list of posted events,
// which Qt walks whenever an object changes threads (every HTTP request's delegate does, inside
// QNetworkAccessManager::get()).
class JobStarts : public QObject
{
public:
    static JobStarts &ofThread()
    {
        static QThreadStorage<JobStarts *> starts;
        if (!starts.hasLocalData()) {
            starts.setLocalData(new JobStarts);
        }
        return *starts.localData();
    }

    void add(BaseJob *job)
    {
        m_pending.push_back(job);
        if (!m_posted) {
            m_posted = true;
            QCoreApplication::postEvent(this, new QEvent(startEvent()));
        }
    }

    /// A job destroyed before its start ran is not run.
    void remove(BaseJob *job)
    {
        for (std::vector<BaseJob *> *list : {&m_pending, &m_running}) {
            std::replace(list->begin(), list->end(), job, static_cast<BaseJob *>(nullptr));
        }
    }

    bool event(QEvent *event) override
    {
        if (event->type() != startEvent()) {
            return QObject::event(event);
        }
        // Jobs started while these run wait for the next pass, as they would with an event each.
        m_posted = false;
        m_running.clear();
        m_running.swap(m_pending);
        for (std::size_t i = 0; i < m_running.size(); ++i) {
            if (BaseJob *job = m_running[i]) {
                m_running[i] = nullptr;
                BaseJobPrivate::runStart(job);
            }
        }
        m_running.clear();
        return true;
    }

private:
    std::vector<BaseJob *> m_pending;
    std::vector<BaseJob *> m_running;
    bool m_posted = false;
};

namespace {

// The built-in platform sends a DELETE as a custom request with a body it cannot send twice.
QNetworkAccessManager::Operation verbOf(const QNetworkReply *reply)
{
    if (reply->operation() == QNetworkAccessManager::CustomOperation &&
        reply->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray() ==
            "DELETE") {
        return QNetworkAccessManager::DeleteOperation;
    }
    return reply->operation();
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

QString authenticationText(bool sentPair)
{
    return sentPair ? QStringLiteral("Authentication failed: the server refused the credentials")
                    : QStringLiteral("Authentication required: no credentials to answer the "
                                     "server with");
}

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

BaseJob::~BaseJob()
{
    if (d->startQueued) {
        JobStarts::ofThread().remove(this);
    }
    d->released(this);
}

Metadata BaseJob::metadata() const { return d->metadata; }

bool BaseJob::isAborted() const { return d->aborted; }

PlatformDependent *BaseJob::internals() { return d->platform; }

void BaseJob::setMetadata(const Metadata &data) const { d->metadata = data; }

void BaseJob::setAnswerReader(AnswerReader reader) { d->answerReader = reader; }

QNetworkRequest BaseJob::withCurrentCredentials(const QNetworkRequest &request)
{
    if (d->offered.isAnonymous()) {
        return Internal::identified(request);
    }
    // The server refused the request's own pair (or it had none) and the platform offered one.
    QNetworkRequest answered = request;
    Internal::setIdentity(answered, d->offered);
    return Internal::identified(answered);
}

void BaseJob::start()
{
    if (d->started) {
        return;
    }
    d->started = true;
    // On the next pass of the event loop, in the order the jobs were started.
    d->startQueued = true;
    JobStarts::ofThread().add(this);
}

void BaseJobPrivate::runStart(BaseJob *job)
{
    job->d->startQueued = false;
    job->doWork();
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
    qCDebug(SORVANE_JOBS) << "executing" << operationName(verbOf(reply)) << "request for"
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
    // A challenged request is not a transient failure: it is answered once or ends.
    if (!d->aborted &&
        ((!d->challenged && d->retryLater(this, reply)) || d->answerChallenge(this, reply))) {
        return;
    }
    QString failure;
    if (d->followRedirection(this, reply, failure)) {
        return;
    }
    d->done = true;
    // A cancellation the job did not ask for (a transfer timeout, someone else's abort) is a
    // failure; only the job's own abort() ends in Success.
    const QNetworkReply::NetworkError error = reply->error();
    const bool failed =
        !failure.isNull() || (error != QNetworkReply::NoError &&
                              (error != QNetworkReply::OperationCanceledError || !d->aborted));
    if (failed) {
        d->readFailure(this, reply, failure);
    } else if (error == QNetworkReply::OperationCanceledError) {
        d->metadata.setError(Metadata::Success);
    } else {
        d->readAnswer(this, reply);
    }
    d->released(this);
    Q_EMIT finished(this);
    // The reply goes with the job (event()).
    deleteLater();
}

bool BaseJobPrivate::followRedirection(BaseJob *job, QNetworkReply *reply, QString &failure)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || !isRedirection(status)) {
        return false;
    }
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
    if (follow && redirections < MaxRedirections) {
        ++redirections;
        QNetworkRequest request = previous;
        request.setUrl(url);
        if (!sameOrigin(previous.url(), url)) {
            Internal::dropIdentity(request);
        }
        reply->deleteLater();
        sendAgain(job, platform->get(Internal::identified(request)));
        return true;
    }
    // Not followed: the reply fails with the redirection's status.
    failure = QLatin1String("");
    if (follow) {
        failure = QStringLiteral("Too many redirections: gave up after %1").arg(MaxRedirections);
    } else if (!target.isEmpty() && url.isValid() && !isHttpScheme(url)) {
        failure = QStringLiteral("Redirection to a %1: URL not followed").arg(url.scheme());
    }
    return false;
}

void BaseJobPrivate::sendAgain(BaseJob *job, QNetworkReply *next)
{
    reply = next;
    if (!next) {
        job->finishWithoutReply();
        return;
    }
    QObject::connect(next, &QNetworkReply::finished, job, &BaseJob::dataFinished);
    job->forwardProgress();
}

bool BaseJobPrivate::answerChallenge(BaseJob *job, QNetworkReply *reply)
{
    if (offered.isAnonymous() || challengeAnswered ||
        reply->error() != QNetworkReply::AuthenticationRequiredError) {
        return false;
    }
    challengeAnswered = true;
    reply->deleteLater();
    // The verb's own request and body again, with the offered pair (withCurrentCredentials()).
    sendAgain(job, job->executeRequest());
    return true;
}

void BaseJobPrivate::readFailure(BaseJob *job, QNetworkReply *reply, const QString &failure)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    metadata.setError(Metadata::TransportError);
    metadata.setStatusCode(status);
    if (!failure.isEmpty()) {
        metadata.setStatusString(failure);
    } else if (challenged || status == 401 || error == QNetworkReply::AuthenticationRequiredError) {
        metadata.setStatusCode(401);
        metadata.setStatusString(
            authenticationText(!Internal::Identity::of(reply->request()).isAnonymous()));
    } else if (const auto *body =
                   job->findChild<MultipartDevice *>(QString(), Qt::FindDirectChildrenOnly);
               body && !body->failure().isEmpty()) {
        // The upload's own reason: the network only sees a body that stopped.
        metadata.setStatusString(body->failure());
    } else {
        metadata.setStatusString(reply->errorString());
    }
    metadata.setHeaders(reply->rawHeaderPairs());
}

void BaseJobPrivate::readAnswer(BaseJob *job, QNetworkReply *reply)
{
    // The answer ends at its first zero byte. The typed jobs' reader cuts it there in the pass
    // that checks its bytes.
    QByteArray body = reply->readAll();
    // Shares the bytes, for the message of an answer that turns out to be no OCS document.
    const QByteArray answer = body;
    // The reading of the answer decides its outcome: it alone knows whether the answer came
    // whole and in which form it gave its status.
    metadata = sharedMetadata(Metadata::StatusError);
    if (answerReader) {
        answerReader(job, std::move(body));
    } else {
        if (const auto zero = body.indexOf('\0'); zero >= 0) {
            body.truncate(zero);
        }
        const QString text = QString::fromUtf8(body);
        body = QByteArray();
        job->parse(text);
    }
    Internal::describeForeignAnswer(metadata, reply, answer);
    metadata.setFromCache(reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool());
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
        QNetworkReply *next = platform->get(Internal::identified(request));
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
    // The request went with its own pair (or none) and Qt sends nothing again by itself: what
    // the provider manager put on the authenticator (a stored or prompted pair) is sent once by
    // the job, when it is another pair than the one refused.
    d->challenged = true;
    const Internal::Identity offered{authenticator->user(), authenticator->password()};
    if (!d->challengeAnswered && !offered.isAnonymous() &&
        offered != Internal::Identity::of(reply->request())) {
        d->offered = offered;
    }
    // Qt would copy the pair to the origin's other connections and keep it for their challenges.
    authenticator->setUser(QString());
    authenticator->setPassword(QString());
}

} // namespace Sorvane
