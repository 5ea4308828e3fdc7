#include "postjob.h"
#include "parser.h"
#include "platformdependent.h"
#include "requestbody_p.h"

#include <QUrl>
#include <QXmlStreamReader>

namespace Sorvane {

QByteArray Internal::encodeForm(const QMap<QString, QString> &parameters)
{
    QByteArray body;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        if (it != parameters.cbegin()) {
            body += '&';
        }
        body += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return body;
}

Metadata Internal::readPostAnswer(const QString &xml)
{
    Metadata metadata;
    Envelope envelope;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        const auto outer = reader.readNext();
        if (outer == QXmlStreamReader::EndElement) {
            envelope.endElement(reader.name());
            continue;
        }
        if (outer != QXmlStreamReader::StartElement) {
            continue;
        }
        if (reader.name() == QLatin1String("meta")) {
            readMetaSection(reader, metadata);
            envelope.metaRead(reader);
        } else if (reader.name() == QLatin1String("data")) {
            bool complete = false;
            while (!reader.atEnd()) {
                const auto token = reader.readNext();
                if (token == QXmlStreamReader::EndElement &&
                    reader.name() == QLatin1String("data")) {
                    complete = true;
                    break;
                }
                if (token == QXmlStreamReader::StartElement &&
                    (reader.name() == QLatin1String("projectid") ||
                     reader.name() == QLatin1String("buildjobid"))) {
                    metadata.setResultingId(reader.readElementText());
                }
            }
            envelope.dataRead(reader, complete);
        } else {
            envelope.startElement(reader);
        }
    }
    envelope.finish(reader, metadata);
    return metadata;
}

PostJob::PostJob(PlatformDependent *internals, const QNetworkRequest &request, QIODevice *data)
    : BaseJob(internals), m_body(new RequestBody{request, data, {}})
{}

PostJob::PostJob(PlatformDependent *internals, const QNetworkRequest &request,
                 const QByteArray &data)
    : BaseJob(internals), m_body(new RequestBody{request, nullptr, data})
{}

PostJob::PostJob(PlatformDependent *internals, const QNetworkRequest &request,
                 const QMap<QString, QString> &parameters)
    : BaseJob(internals),
      m_body(new RequestBody{request, nullptr, Internal::encodeForm(parameters)})
{}

PostJob::~PostJob() = default;

QNetworkReply *PostJob::executeRequest()
{
    return m_body->device
               ? internals()->post(withCurrentCredentials(m_body->request), m_body->rewoundDevice())
               : internals()->post(withCurrentCredentials(m_body->request), m_body->bytes);
}

void PostJob::parse(const QString &xml) { setMetadata(Internal::readPostAnswer(xml)); }

} // namespace Sorvane
