/*
 * Runs a DELETE through the platform object, which has to be a PlatformDependentV2.
 */
#include "deletejob.h"
#include "platformdependent_v2.h"

namespace Sorvane {

DeleteJob::DeleteJob(PlatformDependent *internals, const QNetworkRequest &request)
    : BaseJob(internals), m_request(request)
{}

DeleteJob::~DeleteJob() = default;

QNetworkReply *DeleteJob::executeRequest()
{
    // With any other platform object the cast gives null, and no request is sent.
    auto *platform = dynamic_cast<PlatformDependentV2 *>(internals());
    return platform ? platform->deleteResource(withCurrentCredentials(m_request)) : nullptr;
}

} // namespace Sorvane
