#include "parser.h"
#include "recordreader_p.h"

#include "sorvane_debug.h"
#include <QStringView>

#include <utility>

namespace Sorvane {

namespace {

// Some answers carry passwords; the document printed with a parse error must not show them.
// One pass over the document finds the text of every password element (from the end of its
// start tag to its end tag, or to the end of the document when it has none), so that a document
// full of unclosed tags costs no more than one that is well formed.
using Range = std::pair<qsizetype, qsizetype>;

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'-'; }

// At `at` (just after "<" or "</"): an optional "prefix:" and then "password"; returns the
// position after it, or -1.
qsizetype passwordName(const QString &document, qsizetype at)
{
    const QLatin1String name("password");
    qsizetype end = at;
    while (end < document.size() && isNameChar(document.at(end))) {
        ++end;
    }
    if (end < document.size() && document.at(end) == u':' && end > at) {
        at = end + 1;
    }
    return QStringView(document).mid(at).startsWith(name) ? at + name.size() : -1;
}

QList<Range> passwordTexts(const QString &document)
{
    QList<Range> texts;
    qsizetype at = 0;
    while ((at = document.indexOf(u'<', at)) >= 0) {
        ++at;
        qsizetype end = passwordName(document, at);
        if (end < 0 || end >= document.size()) {
            continue;
        }
        if (document.at(end).isSpace()) {
            end = document.indexOf(u'>', end);
            if (end < 0) {
                // No start tag after this one can end either.
                break;
            }
        } else if (document.at(end) != u'>') {
            continue;
        }
        const qsizetype textStart = end + 1;
        qsizetype close = textStart;
        qsizetype closeEnd = -1;
        while ((close = document.indexOf(QLatin1String("</"), close)) >= 0) {
            qsizetype after = passwordName(document, close + 2);
            if (after >= 0) {
                while (after < document.size() && document.at(after).isSpace()) {
                    ++after;
                }
                if (after < document.size() && document.at(after) == u'>') {
                    closeEnd = after + 1;
                    break;
                }
            }
            close += 2;
        }
        if (closeEnd < 0) {
            texts.append({textStart, document.size()});
            break;
        }
        texts.append({textStart, close});
        at = closeEnd;
    }
    return texts;
}

// The characters [from, to) of the document with every password text in them replaced by stars.
QString maskedPart(const QString &document, const QList<Range> &texts, qsizetype from, qsizetype to)
{
    QString part;
    qsizetype at = from;
    for (const Range &text : texts) {
        if (text.second <= at || text.first >= to) {
            continue;
        }
        if (text.first > at) {
            part += QStringView(document).mid(at, text.first - at);
        }
        part += QLatin1String("********");
        at = text.second;
    }
    if (at < to) {
        part += QStringView(document).mid(at, to - at);
    }
    return part;
}

// What a parse warning prints of the document: all of a small one; of a large one its start and
// the part around the error, so that a broken 200 MB answer does not flood the log.
QString printedDocument(const QString &document, qint64 errorOffset)
{
    constexpr qsizetype Head = 4096;
    constexpr qsizetype Around = 512;
    const QList<Range> texts = passwordTexts(document);
    const qsizetype size = document.size();
    if (size <= Head + 2 * Around) {
        return maskedPart(document, texts, 0, size);
    }
    const qsizetype error = qBound<qsizetype>(0, qsizetype(errorOffset), size);
    const qsizetype from = qMax(Head, error - Around);
    const qsizetype to = qMin(size, error + Around);
    QString printed = maskedPart(document, texts, 0, Head);
    if (from >= to) {
        return printed + QStringLiteral("\n[... %1 more characters]").arg(size - Head);
    }
    if (from > Head) {
        printed += QStringLiteral("\n[... %1 characters ...]\n").arg(from - Head);
    }
    printed += maskedPart(document, texts, from, to);
    if (to < size) {
        printed += QStringLiteral("\n[... %1 more characters]").arg(size - to);
    }
    return printed;
}

} // namespace

namespace Internal {

void readMetaSection(QXmlStreamReader &xml, Metadata &metadata, bool *totalItemsRead)
{
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("meta")) {
            return;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        const QStringView name = xml.name();
        if (name == QLatin1String("status")) {
            metadata.setStatusString(xml.readElementText());
        } else if (name == QLatin1String("statuscode")) {
            metadata.setStatusCode(Xml::readInt(xml));
        } else if (name == QLatin1String("message")) {
            metadata.setMessage(xml.readElementText());
        } else if (name == QLatin1String("totalitems")) {
            metadata.setTotalItems(Xml::readInt(xml));
            if (totalItemsRead) {
                *totalItemsRead = true;
            }
        } else if (name == QLatin1String("itemsperpage")) {
            metadata.setItemsPerPage(Xml::readInt(xml));
        }
    }
}

void warnMetaError(const QXmlStreamReader &xml)
{
    qCWarning(SORVANE_PARSER) << "XML Error: " << xml.errorString();
}

void warnParseError(const QXmlStreamReader &xml, const QString &document)
{
    qCWarning(SORVANE_PARSER) << "parse():: XML Error: " << xml.errorString() << "\nIn XML:\n"
                              << printedDocument(document, xml.characterOffset());
}

void warnParseListError(const QXmlStreamReader &xml, const QString &document)
{
    qCWarning(SORVANE_PARSER) << "parseList():: XML Error: " << xml.errorString() << "\nIn xml name"
                              << xml.name() << "with text" << xml.text() << "at offset:\n"
                              << xml.characterOffset() << "\nIn XML:\n"
                              << printedDocument(document, xml.characterOffset());
}

} // namespace Internal

bool Xml::checkNesting(QXmlStreamReader &xml, int depth)
{
    if (depth <= MaxNesting) {
        return true;
    }
    // On the fast reader the answer is left to Qt's reader, which ends it here with this error.
    if (Internal::FastReader *fast = Internal::FastReader::serving(xml)) {
        fast->giveUp(Internal::FastReader::GivenUp::Document);
        return false;
    }
    xml.raiseError(QStringLiteral("records nested deeper than %1 levels").arg(MaxNesting));
    return false;
}

} // namespace Sorvane
