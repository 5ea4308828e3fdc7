#include "retrypolicy.h"
#include "retrypolicy_p.h"

#include "qtplatformdependent_p.h"

#include <algorithm>
#include <cmath>
#include <QLocale>
#include <QMutex>
#include <QNetworkReply>
#include <QRandomGenerator>

namespace Sorvane {

namespace {

QMutex policyLock;
// Guarded by policyLock. A default-constructed policy has zero retries, so retryDelay() refuses
// until a policy is set.
RetryPolicy currentPolicy;

// Failures on the way that a later attempt may not meet: the connection, the name lookup, a
// transfer that stopped (Qt reports its transfer timeout as a cancellation).
bool isPassingFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

std::chrono::milliseconds boundedWait(std::chrono::milliseconds wait)
{
    return std::clamp(wait, std::chrono::milliseconds(0), RetryPolicy::LongestWait);
}

} // namespace

void RetryPolicy::setMaxRetries(int retries)
{
    m_maxRetries = std::clamp(retries, 0, MaxRetriesBound);
}

void RetryPolicy::setBaseDelay(std::chrono::milliseconds delay)
{
    m_baseDelay = boundedWait(delay);
}

void RetryPolicy::setMaxDelay(std::chrono::milliseconds delay) { m_maxDelay = boundedWait(delay); }

void RetryPolicy::setMaxRetryAfter(std::chrono::milliseconds wait)
{
    m_maxRetryAfter = boundedWait(wait);
}

RetryPolicy RetryPolicy::standard()
{
    RetryPolicy policy;
    policy.setMaxRetries(3);
    return policy;
}

void RetryPolicy::setDefaultPlatformPolicy(const RetryPolicy &policy)
{
    QMutexLocker locker(&policyLock);
    currentPolicy = policy;
}

RetryPolicy RetryPolicy::defaultPlatformPolicy()
{
    QMutexLocker locker(&policyLock);
    return currentPolicy;
}

namespace Internal {

std::chrono::milliseconds backoffDelay(const RetryPolicy &policy, int attempt, double random)
{
    // In double, bounded before the conversion: a doubled delay past qint64 is undefined there.
    const double longest = double(RetryPolicy::LongestWait.count());
    const double base = std::clamp(double(policy.baseDelay().count()), 0.0, longest);
    const double bound = std::clamp(double(policy.maxDelay().count()), 0.0, longest);
    const double full = std::min(base * std::pow(2.0, std::clamp(attempt, 0, 30)), bound);
    const double jitter = std::isnan(random) ? 0.0 : std::clamp(random, 0.0, 1.0);
    return std::chrono::milliseconds(qint64(full - full / 2 * jitter));
}

std::chrono::milliseconds retryAfter(const QByteArray &value, const QDateTime &now)
{
    const QByteArray text = value.trimmed();
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    if (ok) {
        return std::chrono::milliseconds(seconds < 0 ? -1
                                                     : std::min<qint64>(seconds, 86400) * 1000);
    }
    // An HTTP date: "Wed, 21 Oct 2015 07:28:00 GMT". Date and time are read apart and joined
    // in UTC: read as one date-time they would be local time, which has no 02:30 on the night
    // the clocks go forward and two on the night they go back.
    const QString date = QString::fromLatin1(text);
    if (date.size() != 29 || !date.endsWith(QLatin1String(" GMT"))) {
        return std::chrono::milliseconds(-1);
    }
    const QDate day = QLocale::c().toDate(date.left(16), QStringLiteral("ddd, dd MMM yyyy"));
    const QTime time = QTime::fromString(date.mid(17, 8), QStringLiteral("HH:mm:ss"));
    if (!day.isValid() || !time.isValid() || date.at(16) != u' ') {
        return std::chrono::milliseconds(-1);
    }
    const QDateTime when(day, time, Qt::UTC);
    const qint64 wait = now.isValid() ? now.msecsTo(when) : -1;
    return std::chrono::milliseconds(std::max<qint64>(0, wait));
}

std::chrono::milliseconds retryDelay(PlatformDependent *platform, QNetworkReply *reply, int retries)
{
    const std::chrono::milliseconds never(-1);
    // Only a GET can be sent twice without doing twice what it asks for.
    if (!reply || reply->operation() != QNetworkAccessManager::GetOperation) {
        return never;
    }
    // Asked first: most replies are answers, which are never sent again.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested by status because Qt reports these answers as server errors, which isPassingFailure()
    // rejects.
    const bool overloaded = status == 502 || status == 503 || status == 504;
    if (!overloaded && !isPassingFailure(reply->error())) {
        return never;
    }
    if (!dynamic_cast<QtPlatformDependent *>(platform)) {
        return never;
    }
    // One copy serves all the checks below, even if another thread replaces the policy meanwhile.
    const RetryPolicy policy = RetryPolicy::defaultPlatformPolicy();
    if (retries >= policy.maxRetries()) {
        return never;
    }
    std::chrono::milliseconds wait =
        backoffDelay(policy, retries, QRandomGenerator::global()->generateDouble());
    if (reply->hasRawHeader("Retry-After")) {
        const std::chrono::milliseconds asked =
            Internal::retryAfter(reply->rawHeader("Retry-After"), QDateTime::currentDateTimeUtc());
        if (asked > policy.maxRetryAfter()) {
            return never;
        }
        // An unreadable header gives -1 and so leaves the backoff standing; "5" raises a 400 ms
        // backoff to 5000 ms.
        wait = std::max(wait, asked);
    }
    return wait;
}

} // namespace Internal

} // namespace Sorvane
