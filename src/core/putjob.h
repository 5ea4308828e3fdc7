#ifndef SORVANE_PUTJOB_H
#define SORVANE_PUTJOB_H

#include "basejob.h"

#include <QMap>
#include <QNetworkRequest>

class QIODevice;

namespace Sorvane {

struct RequestBody;

/// A PUT request (needs a second-revision platform object) whose answer fills metadata(), including
/// resultingId() when the server names the created object.
class SORVANE_EXPORT PutJob : public BaseJob
{
    Q_OBJECT

public:
    /// The device is the body; it belongs to the caller and must outlive the job.
    PutJob(PlatformDependent *internals, const QNetworkRequest &request, QIODevice *data);
    /// The bytes are the body.
    PutJob(PlatformDependent *internals, const QNetworkRequest &request, const QByteArray &data);
    /// The body is the form encoding of the fields, in key order.
    PutJob(PlatformDependent *internals, const QNetworkRequest &request,
           const QMap<QString, QString> &parameters);
    ~PutJob() override;

protected:
    QNetworkReply *executeRequest() override;
    void parse(const QString &xml) override;

private:
    std::unique_ptr<RequestBody> m_body;
};

} // namespace Sorvane

#endif
