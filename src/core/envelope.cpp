#include "credentialattributes_p.h"
#include "envelope_p.h"
#include "parser.h"

#include <QNetworkReply>
#include <QRegularExpression>

namespace Sorvane::Internal {

void Envelope::startElement(QXmlStreamReader &xml)
{
    ++m_depth;
    const QStringView name = xml.name();
    if (name == QLatin1String("data")) {
        ++m_openData;
        return;
    }
    // The older answer form has no "meta" section: its status and message stand right below the
    // root.
    if (m_depth != 2 || m_openData > 0) {
        return;
    }
    if (name == QLatin1String("status")) {
        m_status = xml.readElementText();
        m_sawStatus = true;
    } else if (name == QLatin1String("message")) {
        m_message = xml.readElementText();
    } else {
        return;
    }
    --m_depth;
    sectionRead(xml);
}

void Envelope::finish(const QXmlStreamReader &xml, Metadata &metadata) const
{
    // Some published answers leave out only the end tag of their root; anything else unreadable
    // means the answer did not arrive whole, and its records are not all there.
    const bool cut = xml.hasError() &&
                     !(m_dataComplete && m_openData == 0 && m_depth <= 1 && !m_brokenInSection);
    if (cut) {
        metadata.setError(Metadata::StatusError);
    } else {
        setEnvelopeOutcome(metadata, m_sawMeta, m_sawStatus, m_status, m_message);
    }
}

void setEnvelopeOutcome(Metadata &metadata, bool sawMeta, bool sawStatus, const QString &status,
                        const QString &message)
{
    if (sawMeta) {
        metadata.setError(metadata.statusCode() == 100 ? Metadata::Success : Metadata::StatusError);
    } else if (sawStatus) {
        metadata.setStatusString(status);
        metadata.setMessage(message);
        metadata.setError(status == QLatin1String("ok") ? Metadata::Success
                                                        : Metadata::StatusError);
    } else {
        metadata.setError(Metadata::StatusError);
    }
}

namespace {

// How much of a foreign body the message quotes: enough to recognise a login page or a proxy's
// error, not a whole document in a log line.
constexpr qsizetype QuotedCharacters = 80;

// Whether the body holds no OCS document at all: neither a "meta" section nor the older form's
// top-level "status", below a root other than "ocs", and no "<ocs" anywhere (an OCS answer
// without a status, or one the reader cannot make sense of, is the server's own answer and fails
// as such).
bool isForeign(const QString &document)
{
    if (document.contains(QLatin1String("<ocs"))) {
        return false;
    }
    QXmlStreamReader xml(document);
    int depth = 0;
    int openData = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            openData -= xml.name() == QLatin1String("data") && openData > 0 ? 1 : 0;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        ++depth;
        const QStringView name = xml.name();
        if (depth == 1 && name == QLatin1String("ocs")) {
            return false;
        }
        if (name == QLatin1String("data")) {
            ++openData;
        } else if (name == QLatin1String("meta") ||
                   (name == QLatin1String("status") && depth == 2 && openData == 0)) {
            return false;
        }
    }
    return true;
}

// The first characters of the body on one line, with passwords masked: the request's own, and
// the values of fields that name a password, in the forms a page or a JSON text writes them.
QString quotedStart(const QString &document, const QString &password)
{
    QString text = document.left(4 * QuotedCharacters);
    if (!password.isEmpty()) {
        text.replace(password, QLatin1String("****"));
    }
    static const QRegularExpression secret(
        QStringLiteral("(pass(?:word|wd)?|pwd|secret|token)([\"']?\\s*[:=]\\s*[\"']?|"
                       "[\"']?\\s+value\\s*=\\s*[\"']?|>)([^\\s\"'&<>,;}]+)"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(secret, QStringLiteral("\\1\\2****"));
    text = text.simplified();
    if (text.size() > QuotedCharacters) {
        text.truncate(QuotedCharacters);
        text += QStringLiteral("...");
    }
    return text;
}

QString withArticle(const QString &noun)
{
    const bool vowel = !noun.isEmpty() && QStringLiteral("aeiou").contains(noun.front());
    return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + noun;
}

} // namespace

void describeForeignAnswer(Metadata &metadata, const QNetworkReply *reply, const QByteArray &body)
{
    if (metadata.error() != Metadata::StatusError || metadata.statusCode() != 0 ||
        !metadata.statusString().isEmpty() || !metadata.message().isEmpty()) {
        return;
    }
    qsizetype end = body.indexOf('\0');
    const QString document = QString::fromUtf8(body.left(end < 0 ? body.size() : end));
    if (!isForeign(document)) {
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString text = status > 0 ? QStringLiteral("the server answered HTTP %1 with ").arg(status)
                              : QStringLiteral("the server answered with ");
    if (document.trimmed().isEmpty()) {
        text += document.isEmpty() ? QStringLiteral("an empty body")
                                   : QStringLiteral("a body of white space only");
        metadata.setMessage(text);
        return;
    }
    const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader)
                                    .toString()
                                    .section(QLatin1Char(';'), 0, 0)
                                    .trimmed()
                                    .toLower();
    if (contentType.isEmpty()) {
        text += QStringLiteral("a document without a content type instead of an OCS document");
    } else if (contentType == QLatin1String("text/html") ||
               contentType == QLatin1String("application/xhtml+xml")) {
        text += withArticle(contentType) + QStringLiteral(" page instead of an OCS document");
    } else {
        text += withArticle(contentType) + QStringLiteral(" document instead of an OCS document");
    }
    const QString password = reply->request().attribute(PasswordAttribute).toString();
    text += QStringLiteral(", starting: ") + quotedStart(document, password);
    metadata.setMessage(text);
}

} // namespace Sorvane::Internal
