#ifndef SORVANE_POSTJOB_H
#define SORVANE_POSTJOB_H

#include "basejob.h"

#include <QMap>
#include <QNetworkRequest>

class QIODevice;

namespace Sorvane {

struct RequestBody;

/// A POST request whose answer fills metadata(), including resultingId() when the server names
/// the created object.
class SORVANE_EXPORT PostJob : public BaseJob
{
    Q_OBJECT

public:
    /// The device is the body; it belongs to the caller and must outlive the job.
    PostJob(PlatformDependent *internals, const QNetworkRequest &request, QIODevice *data);
    /// The bytes are the body.
    PostJob(PlatformDependent *internals, const QNetworkRequest &request, const QByteArray &data);
    /// The body is the form encoding of the fields, in key order.
    PostJob(PlatformDependent *internals, const QNetworkRequest &request,
            const QMap<QString, QString> &parameters);
    ~PostJob() override;

protected:
    QNetworkReply *executeRequest() override;
    void parse(const QString &xml) override;

private:
    std::unique_ptr<RequestBody> m_body;
};

} // namespace Sorvane

#endif
