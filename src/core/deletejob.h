#ifndef SORVANE_DELETEJOB_H
#define SORVANE_DELETEJOB_H

#include "basejob.h"

#include <QNetworkRequest>

namespace Sorvane {

/// A DELETE request; needs a second-revision platform object. Use ItemDeleteJob<T>.
class SORVANE_EXPORT DeleteJob : public BaseJob
{
    Q_OBJECT

public:
    /// A DELETE of the request through the platform object (second revision or later).
    DeleteJob(PlatformDependent *internals, const QNetworkRequest &request);
    ~DeleteJob() override;

protected:
    QNetworkReply *executeRequest() override;

private:
    const QNetworkRequest m_request;
};

} // namespace Sorvane

#endif
