// The multipart/form-data builder with hostile field names, file names, types and bodies. The
// input is split at NUL bytes into: field name, value, file name, MIME type, file field name,
// file bytes. Whatever they hold, every part keeps the header lines the builder writes (no CR
// or LF gets through to start one of its own), and the body ends with the closing boundary.

#include "fuzzsupport.h"
#include "postfiledata_p.h"

#include <cstdlib>
#include <QByteArrayList>
#include <QUrl>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Sorvane::Fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayList fields =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const auto field = [&fields](int i) {
        return i < fields.size() ? QString::fromUtf8(fields.at(i)) : QString();
    };
    const QByteArray fileBytes = fields.size() > 5 ? fields.at(5) : QByteArray();

    Sorvane::PostFileData form(QUrl(QStringLiteral("http://127.0.0.1:1/ocs/v1/upload")));
    form.addFormField(field(0), field(1));
    form.addFile(field(2), fileBytes, field(3), field(4));
    const QNetworkRequest request = form.request();
    const QByteArray body = form.data();

    const QByteArray type = request.header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9);
    const QByteArray opening = boundary + "\r\n";
    const QByteArray closing = boundary + "--";
    const QByteArray separator = "\r\n" + boundary;
    if (!body.startsWith(opening) || !body.endsWith(closing)) {
        std::abort();
    }
    // The two parts, each "headers CRLF CRLF content CRLF boundary".
    qsizetype at = boundary.size() + 2;
    for (const qsizetype headerLines : {1, 2}) {
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        if (headersEnd < 0) {
            std::abort();
        }
        const QByteArrayList lines = body.mid(at, headersEnd - at).split('\n');
        if (lines.size() != headerLines ||
            !lines.first().startsWith("Content-Disposition: form-data; name=\"")) {
            std::abort();
        }
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray line = lines.at(i);
            if (i + 1 < lines.size()) {
                if (!line.endsWith('\r')) {
                    std::abort();
                }
                line.chop(1);
            }
            if (line.contains('\r') || (i > 0 && !line.startsWith("Content-Type: "))) {
                std::abort();
            }
        }
        const qsizetype next = body.indexOf(separator, headersEnd + 4);
        if (next < 0) {
            std::abort();
        }
        at = next + 2 + boundary.size() + 2;
    }
    return 0;
}
