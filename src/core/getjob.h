#ifndef SORVANE_GETJOB_H
#define SORVANE_GETJOB_H

#include "basejob.h"

#include <QNetworkRequest>

namespace Sorvane {

/// A GET request; redirections are followed. Use ListJob<T> or ItemJob<T>.
class SORVANE_EXPORT GetJob : public BaseJob
{
    Q_OBJECT

public:
    /// A GET of the request through the platform object.
    GetJob(PlatformDependent *internals, const QNetworkRequest &request);
    ~GetJob() override;

protected:
    QNetworkReply *executeRequest() override;

private:
    const QNetworkRequest m_request;
};

} // namespace Sorvane

#endif
