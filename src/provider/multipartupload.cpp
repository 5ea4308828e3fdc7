// Multipart uploads whose file part is read from the caller's device as the body goes out.

#include "multipartdevice_p.h"
#include "postfiledata_p.h"
#include "postjob.h"
#include "provider_p.h"

#include "sorvane_debug.h"

namespace Sorvane {

namespace {

QString unstreamableReason(const QIODevice *device)
{
    if (!device) {
        return QStringLiteral("no device");
    }
    if (!device->isReadable()) {
        return QStringLiteral("the device is not open for reading");
    }
    return QStringLiteral("the device cannot seek (a pipe or socket): read it into bytes first");
}

} // namespace

PostJob *ProviderPrivate::postMultipartDevice(const OcsPath &path, const QueryItems &fields,
                                              const FilePart &file) const
{
    if (!baseUrlValid || !path.isValid()) {
        return nullptr;
    }
    // The body must go out again when the server answers with a challenge first: only a device
    // that seeks can give its bytes twice without keeping them.
    if (!MultipartDevice::canStream(file.device)) {
        qCWarning(SORVANE_JOBS).noquote()
            << "Provider: cannot upload" << file.fileName << "to"
            << path.toString() + QLatin1Char(':') << unstreamableReason(file.device);
        return nullptr;
    }
    // The byte path's own body with an empty file: whatever it writes before the file's bytes is
    // the head, the closing line after them the tail, so that both paths send the same bytes.
    PostFileData form(createUrl(path.toString()));
    for (const auto &[name, value] : fields) {
        form.addFormField(name, value);
    }
    form.addFile(file.fileName, QByteArray(), QStringLiteral("application/octet-stream"),
                 file.fieldName);
    QNetworkRequest request = form.request();
    const QByteArray body = form.data();
    const QByteArray type = request.header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
    const QByteArray tail = "\r\n--" + boundary + "--";
    Q_ASSERT(body.endsWith(tail));

    auto *device = new MultipartDevice(body.chopped(tail.size()), file.device, tail);
    request.setHeader(QNetworkRequest::ContentLengthHeader, device->size());
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    setProviderAttributes(request);
    setCredentials(request);
    auto *job = new PostJob(platform, request, static_cast<QIODevice *>(device));
    // The body lives as long as the job; the caller's device stays the caller's.
    device->setParent(job);
    return job;
}

} // namespace Sorvane
