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

    /// The most retries a policy takes, and the longest wait it takes for any of its delays: the
    /// setters clamp to these, so no setting overflows a timer or turns retries off unasked.
    ///@{
    static constexpr int MaxRetriesBound = 100;
    static constexpr std::chrono::milliseconds LongestWait{std::chrono::hours(24)};
    ///@}

    /// How many times one GET is sent again at most (0: never); clamped to 0..MaxRetriesBound.
    ///@{
    int maxRetries() const { return m_maxRetries; }
    void setMaxRetries(int retries);
    ///@}
    /// Whether any GET is sent again: maxRetries() is above 0.
    bool isEnabled() const { return m_maxRetries > 0; }

    /// The wait before the first retry; each further retry waits twice as long, up to
    /// maxDelay(), and a random part of up to half of it is taken off so that clients spread out.
    /// Both are clamped to 0..LongestWait (a negative delay retries at once).
    ///@{
    std::chrono::milliseconds baseDelay() const { return m_baseDelay; }
    void setBaseDelay(std::chrono::milliseconds delay);
    std::chrono::milliseconds maxDelay() const { return m_maxDelay; }
    void setMaxDelay(std::chrono::milliseconds delay);
    ///@}

    /// The longest Retry-After waited for; a server asking for a longer pause gets the failure
    /// reported instead of a retry. Clamped to 0..LongestWait.
    ///@{
    std::chrono::milliseconds maxRetryAfter() const { return m_maxRetryAfter; }
    void setMaxRetryAfter(std::chrono::milliseconds wait);
    ///@}

    /// The policy of every GET that jobs send through the built-in platform from now on, on every
    /// thread. A platform plugin decides on its own.
    ///@{
    static void setDefaultPlatformPolicy(const RetryPolicy &policy);
    static RetryPolicy defaultPlatformPolicy();
    ///@}

private:
    int m_maxRetries = 0;
    std::chrono::milliseconds m_baseDelay{250};
    std::chrono::milliseconds m_maxDelay{8000};
    std::chrono::milliseconds m_maxRetryAfter{60000};
};

} // namespace Sorvane

#endif
