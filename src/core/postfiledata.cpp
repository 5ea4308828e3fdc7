#include "postfiledata_p.h"

#include "sorvane_debug.h"
#include <QRandomGenerator>

namespace Sorvane {

class PostFileDataPrivate
{
public:
    QByteArray body;
    QByteArray boundary;
    QUrl url;
    bool finished = false;

    void beginPart(const QString &fieldName);
    void closeBody();
    void warnIfClosed() const;
};

namespace {

// A name inside a quoted header parameter cannot end the quotes or the header line: '"', CR and
// LF go out as %22, %0D and %0A, as browsers send multipart/form-data.
QByteArray quotedParameter(QByteArray value)
{
    if (value.contains('"') || value.contains('\r') || value.contains('\n')) {
        value.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    }
    return value;
}

// A value that ends a header line (the part's type) cannot start header lines of its own: CR
// and LF go out as %0D and %0A; quotes stay, as in `text/plain; charset="utf-8"`.
QByteArray headerValue(QByteArray value)
{
    if (value.contains('\r') || value.contains('\n')) {
        value.replace('\r', "%0D").replace('\n', "%0A");
    }
    return value;
}

} // namespace

void PostFileDataPrivate::beginPart(const QString &fieldName)
{
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
            quotedParameter(fieldName.toLatin1()) + '"';
}

void PostFileDataPrivate::closeBody()
{
    finished = true;
    // Plain appends: a string-builder += of the whole delimiter makes Qt reserve twice the body's
    // size, a second copy of a large upload.
    body.append("--").append(boundary).append("--");
}

void PostFileDataPrivate::warnIfClosed() const
{
    if (finished) {
        qCWarning(SORVANE_JOBS)
            << "PostFileData::addFile: should not add data after calling request() or data()";
    }
}

PostFileData::PostFileData(const QUrl &url) : d(std::make_unique<PostFileDataPrivate>())
{
    d->url = url;
    d->boundary = "----------" + randomAlphanumeric(55).toLatin1();
}

PostFileData::~PostFileData() = default;

QString PostFileData::randomAlphanumeric(int n)
{
    QString text;
    if (n < 1) {
        return text;
    }
    text.reserve(n);
    for (int i = 0; i < n; ++i) {
        const auto r = int((quint64(QRandomGenerator::global()->generate()) * 62) >> 32);
        const char c = r < 10 ? char('0' + r) : r < 36 ? char('A' + r - 10) : char('a' + r - 36);
        text += QLatin1Char(c);
    }
    return text;
}

void PostFileData::addFormField(const QString &fieldName, const QString &data)
{
    d->warnIfClosed();
    d->beginPart(fieldName);
    d->body += "\r\n\r\n" + data.toUtf8() + "\r\n";
}

void PostFileData::addFile(const QString &fileName, const QByteArray &file, const QString &mimeType,
                           const QString &fieldName)
{
    d->warnIfClosed();
    const QByteArray name = quotedParameter(fileName.toUtf8());
    const QByteArray type = headerValue(mimeType.toLatin1());
    // Grow once: a large upload costs one copy of the file, not a chain of reallocations.
    d->body.reserve(d->body.size() + file.size() + name.size() + type.size() +
                    3 * d->boundary.size() + 128);
    d->beginPart(fieldName);
    d->body += "; filename=\"" + name + "\"\r\nContent-Type: " + type + "\r\n\r\n";
    d->body += file;
    d->body += "\r\n";
}

QNetworkRequest PostFileData::request()
{
    if (!d->finished) {
        d->closeBody();
    }
    QNetworkRequest request;
    request.setUrl(d->url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("multipart/form-data; boundary=" + d->boundary));
    request.setHeader(QNetworkRequest::ContentLengthHeader, qint64(d->body.size()));
    return request;
}

QByteArray PostFileData::data()
{
    if (!d->finished) {
        d->closeBody();
    }
    return d->body;
}

} // namespace Sorvane
