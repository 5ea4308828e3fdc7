#include "putjob.h"
#include "platformdependent_v2.h"
#include "requestbody_p.h"

namespace Sorvane {

PutJob::PutJob(PlatformDependent *internals, const QNetworkRequest &request, QIODevice *data)
    : BaseJob(internals), m_body(new RequestBody{request, data, {}})
{}

PutJob::PutJob(PlatformDependent *internals, const QNetworkRequest &request, const QByteArray &data)
    : BaseJob(internals), m_body(new RequestBody{request, nullptr, data})
{}

PutJob::PutJob(PlatformDependent *internals, const QNetworkRequest &request,
               const QMap<QString, QString> &parameters)
    : BaseJob(internals),
      m_body(new RequestBody{request, nullptr, Internal::encodeForm(parameters)})
{}

PutJob::~PutJob() = default;

QNetworkReply *PutJob::executeRequest()
{
    auto *platform = dynamic_cast<PlatformDependentV2 *>(internals());
    if (!platform) {
        return nullptr;
    }
    return m_body->device
               ? platform->put(withCurrentCredentials(m_body->request), m_body->rewoundDevice())
               : platform->put(withCurrentCredentials(m_body->request), m_body->bytes);
}

void PutJob::parse(const QString &xml) { setMetadata(Internal::readPostAnswer(xml)); }

} // namespace Sorvane
