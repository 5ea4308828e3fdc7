/*
 * Issues a GET, passing the constant stored request through withCurrentCredentials() each time the
 * job executes.
 */
#include "getjob.h"
#include "platformdependent.h"

namespace Sorvane {

GetJob::GetJob(PlatformDependent *internals, const QNetworkRequest &request)
    : BaseJob(internals), m_request(request)
{}

GetJob::~GetJob() = default;

QNetworkReply *GetJob::executeRequest()
{
    return internals()->get(withCurrentCredentials(m_request));
}

} // namespace Sorvane
