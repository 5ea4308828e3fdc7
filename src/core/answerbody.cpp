#include "parser.h"

#include <QByteArrayView>
#include <QStringConverter>

namespace Sorvane {

namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the XML declaration at the start of the body, if any, leaves the bytes to be read as
// UTF-8: it names no encoding, or one that is UTF-8 under another spelling. A reader of bytes
// would follow any other name, where a reader of decoded text ignores it.
bool declaresOnlyUtf8(QByteArrayView body)
{
    if (!body.startsWith("<?xml")) {
        return true;
    }
    const qsizetype end = body.indexOf("?>");
    if (end < 0) {
        return false;
    }
    const QByteArrayView declaration = body.first(end);
    qsizetype at = declaration.indexOf("encoding");
    if (at < 0) {
        return true;
    }
    at += qsizetype(sizeof("encoding") - 1);
    while (at < declaration.size() && isXmlSpace(declaration[at])) {
        ++at;
    }
    if (at >= declaration.size() || declaration[at] != '=') {
        return false;
    }
    ++at;
    while (at < declaration.size() && isXmlSpace(declaration[at])) {
        ++at;
    }
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) {
        return false;
    }
    const char quote = declaration[at];
    const qsizetype close = declaration.indexOf(quote, at + 1);
    if (close < 0) {
        return false;
    }
    const QByteArray name = declaration.sliced(at + 1, close - at - 1).toByteArray();
    const auto encoding = QStringConverter::encodingForName(name.constData());
    return encoding && *encoding == QStringConverter::Utf8;
}

// Bodies of a few bytes are left to the text path: a reader of bytes waits for four of them
// before it decides on an encoding.
constexpr qsizetype ShortestByteBody = 4;

// A reader given the bytes whole decodes them whole, into text of twice their size; a large
// body is read through a buffer device instead, a piece at a time. A small one is cheaper whole.
constexpr qsizetype LargeBody = 256 * 1024;

bool readsAsItsText(const QByteArray &body)
{
    return body.size() >= ShortestByteBody && !body.startsWith("\xEF\xBB\xBF") &&
           body.isValidUtf8() && declaresOnlyUtf8(body);
}

} // namespace

namespace Internal {

AnswerBody::AnswerBody(QByteArray &&body)
{
    if (readsAsItsText(body)) {
        m_bytes = std::move(body);
        if (m_bytes.size() < LargeBody) {
            m_reader = std::make_unique<QXmlStreamReader>(m_bytes);
        } else {
            m_buffer.setBuffer(&m_bytes);
            m_buffer.open(QIODevice::ReadOnly);
            m_reader = std::make_unique<QXmlStreamReader>(&m_buffer);
        }
    } else {
        m_text = QString::fromUtf8(body);
        body = QByteArray();
        m_reader = std::make_unique<QXmlStreamReader>(m_text);
    }
}

AnswerBody::~AnswerBody() = default;

QString AnswerBody::document() const
{
    return m_text.isNull() ? QString::fromUtf8(m_bytes) : m_text;
}

} // namespace Internal

} // namespace Sorvane
