#ifndef SORVANE_RETRYPOLICY_H
#define SORVANE_RETRYPOLICY_H

#include "sorvane_global.h"

#include <chrono>

namespace Sorvane {

/// When the built-in platform sends a failed GET again: after a connection error, a timeout or
/// an answer of 502, 503 or 504, with exponential backoff and jitter, honouring Retry-After.
/// POST, PUT and DELETE are never sent again. Off unless an application sets a policy.
class SORVANE_EXPORT RetryPolicy
{
public:
    /// No retries.
    RetryPolicy() = default;
    /// Three retries after about 0.25, 0.5 and 1 s, a Retry-After of up to a minute honoured.
    static RetryPolicy standard();

    /// How many times one GET is sent again at most (0: never).
    int maxRetries() const { return m_maxRetries; }
    void setMaxRetries(int retries) { m_maxRetries = retries < 0 ? 0 : retries; }
    bool isEnabled() const { return m_maxRetries > 0; }

    /// The wait before the first retry; each further retry waits twice as long, up to
    /// maxDelay(), and a random part of up to half of it is taken off so that clients spread out.
    std::chrono::milliseconds baseDelay() const { return m_baseDelay; }
    void setBaseDelay(std::chrono::milliseconds delay) { m_baseDelay = delay; }
    std::chrono::milliseconds maxDelay() const { return m_maxDelay; }
    void setMaxDelay(std::chrono::milliseconds delay) { m_maxDelay = delay; }

    /// The longest Retry-After waited for; a server asking for a longer pause gets the failure
    /// reported instead of a retry.
    std::chrono::milliseconds maxRetryAfter() const { return m_maxRetryAfter; }
    void setMaxRetryAfter(std::chrono::milliseconds wait) { m_maxRetryAfter = wait; }

    /// The policy of every GET that jobs send through the built-in platform from now on, on every
    /// thread. A platform plugin decides on its own.
    static void setDefaultPlatformPolicy(const RetryPolicy &policy);
    static RetryPolicy defaultPlatformPolicy();

private:
    int m_maxRetries = 0;
    std::chrono::milliseconds m_baseDelay{250};
    std::chrono::milliseconds m_maxDelay{8000};
    std::chrono::milliseconds m_maxRetryAfter{60000};
};

} // namespace Sorvane

#endif
