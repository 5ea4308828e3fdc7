#ifndef SORVANE_RETRYPOLICY_P_H
#define SORVANE_RETRYPOLICY_P_H

#include "retrypolicy.h"

#include <QByteArray>
#include <QDateTime>

class QNetworkReply;

namespace Sorvane {

class PlatformDependent;

namespace Internal {

/// The wait before retry number `attempt` + 1 (from 0) without a Retry-After: the doubled
/// delay with up to half of it taken off at random (`random` in [0, 1)).
SORVANE_AUTOTEST_EXPORT std::chrono::milliseconds backoffDelay(const RetryPolicy &policy,
                                                               int attempt, double random);
/// A Retry-After value (seconds or an HTTP date) as a wait from `now`; negative when unreadable.
SORVANE_AUTOTEST_EXPORT std::chrono::milliseconds retryAfter(const QByteArray &value,
                                                             const QDateTime &now);
/// How long to wait before sending the finished `reply` again, after `retries` retries so far;
/// negative when it is not to be sent again (another platform than the built-in one, a write, a
/// failure that a retry does not mend, or no retry left).
std::chrono::milliseconds retryDelay(PlatformDependent *platform, QNetworkReply *reply,
                                     int retries);

} // namespace Internal

} // namespace Sorvane

#endif
