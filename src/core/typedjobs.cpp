/*
 * Logs the URL of a list job's request; with debug off, qCDebug skips evaluating it.
 */
#include "listjob.h"
#include "sorvane_debug.h"

#include <QDebug>

namespace Sorvane {

void Internal::traceListJob(const QNetworkRequest &request)
{
    qCDebug(SORVANE_JOBS) << "creating list job:" << request.url();
}

} // namespace Sorvane
