#include "buildservicejoboutput.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class BuildServiceJobOutputPrivate : public QSharedData
{
public:
    QString output;

    SORVANE_RECORD_FIELDS(output)
};

SORVANE_DEFINE_RECORD(BuildServiceJobOutput)
SORVANE_RECORD_FIELD(BuildServiceJobOutput, QString, output, setOutput)

bool BuildServiceJobOutput::isValid() const { return !d->output.isNull(); }

namespace {

void appendStartTag(QString &text, const QXmlStreamReader &xml)
{
    text += QLatin1Char('<') + xml.qualifiedName();
    for (const QXmlStreamAttribute &attribute : xml.attributes()) {
        QString value = attribute.value().toString();
        value.replace(QLatin1Char('&'), QLatin1String("&amp;"))
            .replace(QLatin1Char('"'), QLatin1String("&quot;"));
        text += QLatin1Char(' ') + attribute.qualifiedName() + QLatin1String("=\"") + value +
                QLatin1Char('"');
    }
    text += QLatin1Char('>');
}

// The output as it stands, markup included: build logs carry tags of their own ("<b>error</b>"),
// which read as a plain element text would end the answer with an error and lose the rest of
// it. The text is taken as the document gives it, its entities resolved, inside the tags as
// outside them.
QString readOutput(QXmlStreamReader &xml)
{
    // The fast reader keeps no qualified names, nor the attributes with a prefix: it reads an
    // output of text alone, and leaves one with markup to Qt's reader (a child element gives its
    // reading of a plain text up).
    if (Internal::FastReader::serving(xml)) {
        return Internal::readCompactText(xml);
    }
    QString text;
    for (int depth = 0; !xml.atEnd();) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += xml.text();
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            appendStartTag(text, xml);
            break;
        case QXmlStreamReader::EndElement:
            if (depth-- == 0) {
                return text;
            }
            text += QLatin1String("</") + xml.qualifiedName() + QLatin1Char('>');
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace

QStringList BuildServiceJobOutput::Parser::xmlElement() const { return {QStringLiteral("output")}; }

BuildServiceJobOutput BuildServiceJobOutput::Parser::parseXml(QXmlStreamReader &xml)
{
    BuildServiceJobOutput output;
    QString text = readOutput(xml);
    // An empty element still says that the job has an output: an empty one.
    if (text.isNull()) {
        text = QLatin1String("");
    }
    output.d->output = text;
    return output;
}

} // namespace Sorvane
