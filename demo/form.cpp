/*
 * Turns the body of a request into a list of named parts and looks them up. read() empties the
 * list and picks the parser by media type: multipart bodies go to readMultipart(), which cuts them
 * at the boundary and gets the names from the part headers through headerParameter(); anything
 * else is taken as URL-encoded fields. The lookups scan the list from the end, so that the last
 * part of a name wins. Use them only after read() has returned true, since a failed read keeps the
 * parts found before the error.
 */
#include "form.h"

namespace SorvaneDemo {

using LocalOcs::HttpRequest;

namespace {

// The parameter `name` of a header value such as
// `form-data; name="localfile"; filename="a.png"`, unquoted. Quotes are not escaped inside
// values (clients write names as they are), so a quoted value runs to the next quote. `found`
// tells an absent parameter from an empty one.
QByteArray headerParameter(const QByteArray &value, const QByteArray &name, bool *found = nullptr)
{
    if (found) {
        *found = false;
    }
    // Parameters begin after the first semicolon; a value without one, such as plain "form-data",
    // skips the loop.
    qsizetype at = value.indexOf(';');
    while (at >= 0) {
        ++at;
        while (at < value.size() && value.at(at) == ' ') {
            ++at;
        }
        const qsizetype equals = value.indexOf('=', at);
        if (equals < 0) {
            return QByteArray();
        }
        const bool match =
            value.mid(at, equals - at).trimmed().compare(name, Qt::CaseInsensitive) == 0;
        qsizetype end;
        QByteArray parameter;
        if (equals + 1 < value.size() && value.at(equals + 1) == '"') {
            end = value.indexOf('"', equals + 2);
            // A missing closing quote lets the value run to the end of the header.
            if (end < 0) {
                end = value.size();
            }
            parameter = value.mid(equals + 2, end - equals - 2);
            // Searching from the closing quote keeps a semicolon inside the quotes from splitting
            // the value: with `form-data; name="a;b"; filename="c.png"` the next parameter read is
            // filename.
            end = value.indexOf(';', end);
        } else {
            end = value.indexOf(';', equals);
            parameter = value.mid(equals + 1, end < 0 ? -1 : end - equals - 1).trimmed();
        }
        if (match) {
            if (found) {
                *found = true;
            }
            return parameter;
        }
        // Either the next semicolon or -1, which ends the loop.
        at = end;
    }
    return QByteArray();
}

} // namespace

bool Form::read(const HttpRequest &request, QString &error)
{
    m_parts.clear();
    const QByteArray contentType = request.header("Content-Type");
    const qsizetype semicolon = contentType.indexOf(';');
    // Lower case is used for the media type only. The boundary is taken from the untouched header,
    // because it must match the body byte for byte.
    const QByteArray mediaType =
        (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
    if (mediaType == "multipart/form-data") {
        const QByteArray boundary = headerParameter(contentType, "boundary");
        if (boundary.isEmpty()) {
            error = QStringLiteral("a multipart body without a boundary");
            return false;
        }
        return readMultipart(request.body, boundary, error);
    }
    const QList<std::pair<QString, QString>> fields = request.formFields();
    for (const auto &field : fields) {
        // isFile keeps its default of false, so file() does not find URL-encoded fields.
        Part part;
        part.name = field.first;
        part.data = field.second.toUtf8();
        m_parts.append(part);
    }
    return true;
}

// Each part is "--BOUNDARY\r\n", header lines, an empty line and the data up to the next
// "\r\n--BOUNDARY"; "--BOUNDARY--" closes the body (a line break after it is optional).
bool Form::readMultipart(const QByteArray &body, const QByteArray &boundary, QString &error)
{
    const QByteArray delimiter = "--" + boundary;
    // Anything before the first delimiter is skipped.
    qsizetype at = body.indexOf(delimiter);
    if (at < 0) {
        error = QStringLiteral("the multipart body does not contain its boundary");
        return false;
    }
    at += delimiter.size();
    for (;;) {
        // On every pass `at` stands just behind a delimiter, where two dashes mean the end of the
        // body and a line break means another part.
        if (body.mid(at, 2) == "--") {
            return true;
        }
        if (body.mid(at, 2) != "\r\n") {
            error = QStringLiteral("a multipart delimiter is not followed by a line break");
            return false;
        }
        at += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        if (headersEnd < 0) {
            error = QStringLiteral("a multipart part without the empty line after its headers");
            return false;
        }
        Part part;
        // Splitting at the line feed leaves a carriage return on the lines, which trimmed()
        // removes below.
        const QList<QByteArray> lines = body.mid(at, headersEnd - at).split('\n');
        for (const QByteArray &rawLine : lines) {
            const QByteArray line = rawLine.trimmed();
            const qsizetype colon = line.indexOf(':');
            const QByteArray headerName = line.left(colon).trimmed().toLower();
            const QByteArray headerValue = line.mid(colon + 1).trimmed();
            if (headerName == "content-disposition") {
                part.name = QString::fromLatin1(headerParameter(headerValue, "name"));
                // The presence of the parameter decides, not its value: filename="" still makes a
                // file part, with an empty name.
                part.fileName =
                    QString::fromUtf8(headerParameter(headerValue, "filename", &part.isFile));
            } else if (headerName == "content-type") {
                part.contentType = headerValue;
            }
        }
        const qsizetype dataStart = headersEnd + 4;
        // The line break before the delimiter is not part of the data, so a file that ends in a
        // line break keeps its own. For an empty value the match is at dataStart itself and the
        // data is empty.
        const qsizetype next = body.indexOf(QByteArray("\r\n" + delimiter), dataStart);
        if (next < 0) {
            error = QStringLiteral("the multipart body ends inside a part");
            return false;
        }
        if (part.name.isEmpty()) {
            error = QStringLiteral("a multipart part without a name");
            return false;
        }
        part.data = body.mid(dataStart, next - dataStart);
        m_parts.append(part);
        at = next + 2 + delimiter.size();
    }
}

const Form::Part *Form::part(const QString &name) const
{
    // The pointer returned leads into m_parts, so it must not be kept across another read().
    for (qsizetype i = m_parts.size() - 1; i >= 0; --i) {
        if (m_parts.at(i).name == name) {
            return &m_parts.at(i);
        }
    }
    return nullptr;
}

QString Form::value(const QString &name) const
{
    const Part *p = part(name);
    return p ? QString::fromUtf8(p->data) : QString();
}

const Form::Part *Form::file(const QString &name) const
{
    for (qsizetype i = m_parts.size() - 1; i >= 0; --i) {
        // Text parts are passed over even when they come later, so the result can differ from that
        // of part() for the same name.
        if (m_parts.at(i).name == name && m_parts.at(i).isFile) {
            return &m_parts.at(i);
        }
    }
    return nullptr;
}

} // namespace SorvaneDemo
