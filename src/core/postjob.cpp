#include "postjob.h"
#include "parser.h"
#include "platformdependent.h"
#include "requestbody_p.h"

#include <algorithm>
#include <QUrl>
#include <QXmlStreamReader>

namespace Sorvane {

namespace {

// The key by which an indexed field ("options[10]", "fields[0][name]") sorts: every bracketed
// run of digits padded to one width, so that its index counts as a number. A map orders
// "options[10]" before "options[2]", and servers that rebuild the list from the order of the
// fields would shuffle it.
QString indexOrderKey(const QString &key)
{
    constexpr qsizetype Width = 20;
    QString sortKey;
    sortKey.reserve(key.size() + Width);
    for (qsizetype i = 0; i < key.size(); ++i) {
        sortKey += key.at(i);
        if (key.at(i) != QLatin1Char('[')) {
            continue;
        }
        qsizetype end = i + 1;
        while (end < key.size() && key.at(end).isDigit() && key.at(end).unicode() < 0x80) {
            ++end;
        }
        if (end > i + 1 && end < key.size() && key.at(end) == QLatin1Char(']') &&
            end - i - 1 <= Width) {
            sortKey += QString(Width - (end - i - 1), QLatin1Char('0'));
            sortKey += QStringView(key).mid(i + 1, end - i - 1);
            i = end - 1;
        }
    }
    return sortKey;
}

void appendField(QByteArray &body, const QString &key, const QString &value)
{
    if (!body.isEmpty()) {
        body += '&';
    }
    body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
}

} // namespace

QByteArray Internal::encodeForm(const QMap<QString, QString> &parameters)
{
    QByteArray body;
    const bool indexed = std::any_of(parameters.keyBegin(), parameters.keyEnd(),
                                     [](const QString &key) { return key.contains(u'['); });
    if (!indexed) {
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
            appendField(body, it.key(), it.value());
        }
        return body;
    }
    // Key order, with the indexes of indexed fields in numeric order.
    QList<std::pair<QString, QMap<QString, QString>::const_iterator>> order;
    order.reserve(parameters.size());
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        order.append({indexOrderKey(it.key()), it});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[sortKey, it] : order) {
        appendField(body, it.key(), it.value());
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
            // How deep below "data" the reader stands: an "id" right inside it is the created
            // object's (a remote account's, say), one further down belongs to a record.
            int depth = 0;
            while (!reader.atEnd()) {
                const auto token = reader.readNext();
                if (token == QXmlStreamReader::EndElement) {
                    if (reader.name() == QLatin1String("data")) {
                        complete = true;
                        break;
                    }
                    --depth;
                    continue;
                }
                if (token != QXmlStreamReader::StartElement) {
                    continue;
                }
                const QStringView name = reader.name();
                if (name == QLatin1String("projectid") || name == QLatin1String("buildjobid") ||
                    name == QLatin1String("remoteaccountid") ||
                    (depth == 0 && name == QLatin1String("id"))) {
                    metadata.setResultingId(reader.readElementText());
                } else {
                    ++depth;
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
