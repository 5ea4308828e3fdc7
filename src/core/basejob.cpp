#include "basejob.h"
#include "basejob_p.h"
#include "credentialattributes_p.h"
#include "platformdependent_v3.h"
#include "sorvane_debug.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace Sorvane {

namespace {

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

} // namespace

BaseJob::BaseJob(PlatformDependent *internals)
    : QObject(nullptr), d(std::make_unique<BaseJobPrivate>(internals))
{}

BaseJob::~BaseJob() = default;

Metadata BaseJob::metadata() const { return d->metadata; }

bool BaseJob::isAborted() const { return d->aborted; }

PlatformDependent *BaseJob::internals() { return d->platform; }

void BaseJob::setMetadata(const Metadata &data) const { d->metadata = data; }

void BaseJob::start()
{
    if (d->started) {
        return;
    }
    d->started = true;
    QTimer::singleShot(0, this, &BaseJob::doWork);
}

void BaseJob::abort()
{
    d->aborted = true;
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
    qCDebug(SORVANE_LOG) << "executing" << operationName(reply->operation()) << "request for"
                         << reply->url();
    connect(reply, &QNetworkReply::finished, this, &BaseJob::dataFinished);
    if (QNetworkAccessManager *manager = reply->manager()) {
        connect(manager, &QNetworkAccessManager::authenticationRequired, this,
                &BaseJob::authenticationRequired);
    }
    connect(reply, &QNetworkReply::errorOccurred, reply, [](QNetworkReply::NetworkError code) {
        qCDebug(SORVANE_LOG) << "error found" << code;
    });
}

void BaseJob::finishWithoutReply()
{
    // The platform handed back no reply: report it from the event loop, as a reply would.
    QTimer::singleShot(0, this, [this] {
        Metadata metadata;
        metadata.setError(Metadata::TransportError);
        metadata.setStatusString(QStringLiteral("The platform sent no request"));
        d->metadata = metadata;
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
    // A cancellation the job did not ask for (a transfer timeout, someone else's abort) is a
    // failure; only the job's own abort() ends in Success.
    bool failed = error != QNetworkReply::NoError &&
                  (error != QNetworkReply::OperationCanceledError || !d->aborted);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (error == QNetworkReply::NoError && isRedirection(status)) {
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        const QNetworkRequest previous = reply->request();
        QUrl url;
        if (target.isRelative()) {
            url = previous.url().resolved(target);
            qCDebug(SORVANE_LOG) << "resolving relative URL redirection to" << url.toString();
        } else {
            url = target;
            qCDebug(SORVANE_LOG) << "resolving absolute URL redirection to" << url.toString();
        }
        if (!target.isEmpty() && url.isValid() &&
            reply->operation() == QNetworkAccessManager::GetOperation &&
            d->redirections < BaseJobPrivate::MaxRedirections) {
            ++d->redirections;
            QNetworkRequest request = previous;
            request.setUrl(url);
            if (!sameOrigin(previous.url(), url)) {
                request.setAttribute(Internal::UserAttribute, QVariant());
                request.setAttribute(Internal::PasswordAttribute, QVariant());
            }
            reply->deleteLater();
            QNetworkReply *next = d->platform->get(request);
            d->reply = next;
            if (!next) {
                finishWithoutReply();
                return;
            }
            connect(next, &QNetworkReply::finished, this, &BaseJob::dataFinished);
            return;
        }
        failed = true;
    }

    if (failed) {
        d->metadata.setError(Metadata::TransportError);
        d->metadata.setStatusCode(status);
        d->metadata.setStatusString(reply->errorString());
        d->metadata.setHeaders(reply->rawHeaderPairs());
    } else if (error == QNetworkReply::OperationCanceledError) {
        d->metadata.setError(Metadata::Success);
    } else {
        QByteArray body = reply->readAll();
        if (const auto zero = body.indexOf('\0'); zero >= 0) {
            body.truncate(zero);
        }
        parse(QString::fromUtf8(body));
        const int code = d->metadata.statusCode();
        d->metadata.setError(code < 100 || code > 199 ? Metadata::StatusError : Metadata::Success);
    }

    Q_EMIT finished(this);
    if (d->reply) {
        d->reply->deleteLater();
    }
    deleteLater();
}

void BaseJob::authenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator)
{
    const QNetworkRequest request = reply->request();
    authenticator->setUser(request.attribute(Internal::UserAttribute).toString());
    authenticator->setPassword(request.attribute(Internal::PasswordAttribute).toString());
}

} // namespace Sorvane
