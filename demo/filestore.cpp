/*
 * Keeps files in memory under their decoded paths, answers HTTP requests for them, and makes the
 * content that fills the store. The make functions are static and only return a file; nothing is
 * served until put() stores it under a relative link. put() and remove() turn the link into a key
 * with pathOf(), and serve() derives its key from the decoded request path, so both sides must
 * decode alike. The knowledge base, for one, calls makePage(), then put() with the record's link,
 * and later absolute() to show that link to clients. The base URL must be set before absolute() is
 * used for an answer.
 */
#include "filestore.h"

#include "router.h"

#include <QRandomGenerator>
#include <QXmlStreamWriter>

namespace SorvaneDemo {

namespace {

// Both the size of one piece and the threshold above which serve() sends a file in pieces.
constexpr int PieceSize = 64 * 1024;

// The path a link names, decoded, as the files are keyed.
QString pathOf(const QString &link) { return QUrl(link).path(QUrl::FullyDecoded); }

// FNV-1a: a seed that stays the same across runs and Qt versions, unlike qHash.
quint32 stableHash(const QString &text)
{
    quint32 hash = 2166136261u;
    const QByteArray bytes = text.toUtf8();
    for (const char c : bytes) {
        // The cast keeps bytes above 127 from being sign-extended where char is signed, which
        // would change the hash. The product is meant to wrap modulo 2^32, as unsigned arithmetic
        // does.
        hash = (hash ^ quint8(c)) * 16777619u;
    }
    return hash;
}

// The text/ prefix also accepts a type with parameters, such as "text/html; charset=utf-8", while
// the listed application types must match in full. An empty type counts as binary.
bool isTextType(const QByteArray &mimeType)
{
    static const QByteArrayList textTypes = {"application/x-desktop", "application/xml",
                                             "application/json", "application/x-shellscript"};
    return mimeType.startsWith("text/") || textTypes.contains(mimeType);
}

} // namespace

bool FileStore::isLocal(const QString &link) { return !link.isEmpty() && QUrl(link).isRelative(); }

QString FileStore::absolute(const QString &link) const
{
    return isLocal(link) ? m_baseUrl.resolved(QUrl(link)).toString(QUrl::FullyEncoded) : link;
}

void FileStore::put(const QString &link, const File &file)
{
    if (isLocal(link)) {
        // A file already stored under the path is replaced. Query and fragment are not part of the
        // key: "a%20b.png?x=1" is stored as "a b.png".
        m_files.insert(pathOf(link), file);
    }
}

void FileStore::remove(const QString &link)
{
    if (isLocal(link)) {
        m_files.remove(pathOf(link));
    }
}

HttpResponse FileStore::serve(const HttpRequest &request) const
{
    if (request.method != "GET" && request.method != "HEAD") {
        return HttpResponse::text(405, "Method Not Allowed\n").header("Allow", "GET, HEAD");
    }
    // Keys have no leading slash, so a request for "/files/1001/aurora.tar.gz" looks up
    // "files/1001/aurora.tar.gz".
    const auto file = m_files.constFind(request.decodedPath().mid(1));
    if (file == m_files.constEnd()) {
        return HttpResponse::text(404, "Not Found\n");
    }
    HttpResponse response = HttpResponse::text(200, file->data, file->mimeType);
    // The file must be larger than one piece: 65536 bytes go out at once even with a pause set,
    // 65537 bytes go out in pieces.
    if (m_pieceDelayMs > 0 && file->data.size() > PieceSize) {
        response.pieceSize = PieceSize;
        response.pieceDelayMs = m_pieceDelayMs;
    }
    return response;
}

FileStore::File FileStore::makeDownload(const QString &path, uint kibibytes,
                                        const QByteArray &mimeType)
{
    const qsizetype size = qsizetype(kibibytes) * 1024;
    QByteArray data;
    if (isTextType(mimeType)) {
        const QByteArray name = path.section(QLatin1Char('/'), -1).toUtf8();
        data.reserve(size + 128);
        // Whole lines are added until the size is reached, so the last one may run past it and is
        // cut by truncate(). With 0 KiB the loop adds nothing.
        for (int line = 1; data.size() < size; ++line) {
            data += "# " + name + ", line " + QByteArray::number(line) +
                    ": stand-in content served by the Sorvane demo store\n";
        }
        data.truncate(size);
    } else {
        data.resize(size);
        QRandomGenerator generator(stableHash(path));
        // fillRange() counts 32-bit words, not bytes. The size is a multiple of 1024, so dividing
        // by 4 leaves no uninitialised tail: 3 KiB is 3072 bytes or 768 words.
        generator.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
    }
    return {data, mimeType.isEmpty() ? QByteArray("application/octet-stream") : mimeType};
}

FileStore::File FileStore::makePicture(const QString &title, const QString &caption, int width,
                                       int height)
{
    // A colour of its own for every title, dark enough for white writing.
    const quint32 hash = stableHash(title);
    const QString background = QStringLiteral("hsl(%1, 45%, 32%)").arg(hash % 360);
    // Dividing by 360 first drops the part of the hash that chose the background, so the two hues
    // vary separately: a hash of 1000 gives 280 for the background and 2 for the band.
    const QString band = QStringLiteral("hsl(%1, 50%, 22%)").arg((hash / 360) % 360);
    const QString dimension = QString::number(width);

    QByteArray data;
    QXmlStreamWriter svg(&data);
    svg.writeStartDocument();
    svg.writeStartElement(QStringLiteral("svg"));
    svg.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    svg.writeAttribute(QStringLiteral("width"), dimension);
    svg.writeAttribute(QStringLiteral("height"), QString::number(height));
    svg.writeAttribute(QStringLiteral("viewBox"),
                       QStringLiteral("0 0 %1 %2").arg(width).arg(height));
    const auto rect = [&svg, width](int y, int h, const QString &fill) {
        // Attributes written after writeEmptyElement() still belong to that element; the writer
        // closes it when the next one begins.
        svg.writeEmptyElement(QStringLiteral("rect"));
        svg.writeAttribute(QStringLiteral("y"), QString::number(y));
        svg.writeAttribute(QStringLiteral("width"), QString::number(width));
        svg.writeAttribute(QStringLiteral("height"), QString::number(h));
        svg.writeAttribute(QStringLiteral("fill"), fill);
    };
    rect(0, height, background);
    // Drawn after the background, which it covers. Integer division can leave the lowest row
    // uncovered: at a height of 100 the band starts at 66 and is 33 high.
    rect(height * 2 / 3, height / 3, band);
    const auto text = [&svg, width](int y, int size, const QString &content) {
        svg.writeStartElement(QStringLiteral("text"));
        svg.writeAttribute(QStringLiteral("x"), QString::number(width / 2));
        svg.writeAttribute(QStringLiteral("y"), QString::number(y));
        svg.writeAttribute(QStringLiteral("font-family"), QStringLiteral("sans-serif"));
        svg.writeAttribute(QStringLiteral("font-size"), QString::number(size));
        svg.writeAttribute(QStringLiteral("text-anchor"), QStringLiteral("middle"));
        svg.writeAttribute(QStringLiteral("fill"), QStringLiteral("#f4f1e8"));
        // writeCharacters() escapes markup, so a title containing "&" or "<" keeps the SVG
        // well-formed.
        svg.writeCharacters(content);
        svg.writeEndElement();
    };
    // Font sizes follow the width down to a floor: a width of 640 gives 35 for the title and 20
    // for the caption, a width of 64 gives the minimums 8 and 6.
    text(height * 2 / 5, qMax(8, width / 18), title);
    text(height * 5 / 6, qMax(6, width / 32), caption);
    svg.writeEndDocument();
    return {data, "image/svg+xml"};
}

// Title and paragraphs are taken as plain text and escaped here, so text that is already HTML
// would show its tags.
FileStore::File FileStore::makePage(const QString &title, const QStringList &paragraphs)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") +
                   title.toHtmlEscaped() +
                   QStringLiteral(" - Sorvane Demo Store</title></head>\n"
                                  "<body><h1>") +
                   title.toHtmlEscaped() + QStringLiteral("</h1>\n");
    for (const QString &paragraph : paragraphs) {
        // A record may lack one of its texts; skipping it avoids an empty paragraph on the page.
        if (!paragraph.isEmpty()) {
            html += QStringLiteral("<p>") + paragraph.toHtmlEscaped() + QStringLiteral("</p>\n");
        }
    }
    html += QStringLiteral("</body></html>\n");
    return {html.toUtf8(), "text/html; charset=utf-8"};
}

QByteArray FileStore::uploadType(const QString &fileName, const QByteArray &partType)
{
    if (!partType.isEmpty() && partType != "application/octet-stream") {
        return partType;
    }
    static const QList<std::pair<QString, QByteArray>> bySuffix = {
        {QStringLiteral(".png"), "image/png"},
        {QStringLiteral(".jpg"), "image/jpeg"},
        {QStringLiteral(".jpeg"), "image/jpeg"},
        {QStringLiteral(".gif"), "image/gif"},
        {QStringLiteral(".webp"), "image/webp"},
        {QStringLiteral(".svg"), "image/svg+xml"},
        {QStringLiteral(".txt"), "text/plain"},
        {QStringLiteral(".tar.gz"), "application/x-compressed-tar"},
        {QStringLiteral(".tgz"), "application/x-compressed-tar"},
        {QStringLiteral(".tar.xz"), "application/x-xz-compressed-tar"},
        {QStringLiteral(".zip"), "application/zip"},
    };
    // The whole ending is compared without regard to case: "theme.TAR.GZ" gives
    // application/x-compressed-tar, while "notes.gz" matches no entry and gets the general type
    // below.
    for (const auto &entry : bySuffix) {
        if (fileName.endsWith(entry.first, Qt::CaseInsensitive)) {
            return entry.second;
        }
    }
    return "application/octet-stream";
}

QString FileStore::safeName(const QString &fileName)
{
    // Cutting at both separators leaves the last segment of a path, whether it was written with
    // slashes or backslashes.
    QString name = fileName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    for (QChar &c : name) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_');
        if (!plain) {
            c = QLatin1Char('_');
        }
    }
    // Names such as ".." become empty here and end as "upload", and "../../My photo.png" ends as
    // "My_photo.png". Results are not unique: "a b.png" and "a_b.png" give the same name.
    while (name.startsWith(QLatin1Char('.'))) {
        name.remove(0, 1);
    }
    return name.isEmpty() ? QStringLiteral("upload") : name;
}

} // namespace SorvaneDemo
