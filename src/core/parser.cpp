#include "parser.h"
#include "recordreader_p.h"

#include <QDebug>
#include <QRegularExpression>

namespace Sorvane {

namespace {

// Some answers carry passwords; the document printed with a parse error must not show them.
QString maskPasswords(const QString &document)
{
    static const QRegularExpression password(
        QStringLiteral(
            R"((<(?:[\w.-]+:)?password(?:\s[^>]*)?>)(.*?)(</(?:[\w.-]+:)?password\s*>|\z))"),
        QRegularExpression::DotMatchesEverythingOption);
    QString masked = document;
    masked.replace(password, QStringLiteral("\\1********\\3"));
    return masked;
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
    qWarning() << "XML Error: " << xml.errorString();
}

void warnParseError(const QXmlStreamReader &xml, const QString &document)
{
    qWarning() << "parse():: XML Error: " << xml.errorString() << "\nIn XML:\n"
               << maskPasswords(document);
}

void warnParseListError(const QXmlStreamReader &xml, const QString &document)
{
    qWarning() << "parseList():: XML Error: " << xml.errorString() << "\nIn xml name" << xml.name()
               << "with text" << xml.text() << "at offset:\n"
               << xml.characterOffset() << "\nIn XML:\n"
               << maskPasswords(document);
}

} // namespace Internal

bool Xml::checkNesting(QXmlStreamReader &xml, int depth)
{
    if (depth <= MaxNesting) {
        return true;
    }
    xml.raiseError(QStringLiteral("records nested deeper than %1 levels").arg(MaxNesting));
    return false;
}

} // namespace Sorvane
