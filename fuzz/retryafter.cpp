// Retry-After values and the backoff of any policy: a wait is never negative unless the value is
// unreadable, never past a day, and no setting overflows the conversion to milliseconds. The input
// is a policy (base delay, longest delay, longest Retry-After, retries), an attempt number, a
// random fraction and the Retry-After value's bytes.

#include "fuzzinput.h"
#include "fuzzsupport.h"
#include "retrypolicy_p.h"

#include <cmath>
#include <cstdlib>
#include <QDateTime>

using namespace std::chrono;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Sorvane::Fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Sorvane::Fuzz::Numbers input(data, size);
    Sorvane::RetryPolicy policy;
    policy.setBaseDelay(milliseconds(input.take<int64_t>()));
    policy.setMaxDelay(milliseconds(input.take<int64_t>()));
    policy.setMaxRetryAfter(milliseconds(input.take<int64_t>()));
    policy.setMaxRetries(input.take<int32_t>());
    const int attempt = input.take<int32_t>();
    const double random = input.take<double>();
    const qint64 nowMs = input.take<int64_t>() % (qint64(400) * 365 * 86400 * 1000);

    const milliseconds longest = Sorvane::RetryPolicy::LongestWait;
    for (const milliseconds setting :
         {policy.baseDelay(), policy.maxDelay(), policy.maxRetryAfter()}) {
        if (setting < milliseconds(0) || setting > longest) {
            std::abort();
        }
    }
    if (policy.maxRetries() < 0 || policy.maxRetries() > Sorvane::RetryPolicy::MaxRetriesBound) {
        std::abort();
    }
    const milliseconds backoff = Sorvane::Internal::backoffDelay(policy, attempt, random);
    if (backoff < milliseconds(0) || backoff > longest) {
        std::abort();
    }

    const QByteArray value(reinterpret_cast<const char *>(input.rest()),
                           qsizetype(input.restSize()));
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC);
    const milliseconds asked = Sorvane::Internal::retryAfter(value, now);
    if (asked < milliseconds(-1)) {
        std::abort();
    }
    bool seconds = false;
    value.trimmed().toLongLong(&seconds);
    if (seconds && asked > milliseconds(86400 * 1000)) {
        std::abort();
    }
    return 0;
}
