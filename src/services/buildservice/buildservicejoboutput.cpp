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

QStringList BuildServiceJobOutput::Parser::xmlElement() const { return {QStringLiteral("output")}; }

BuildServiceJobOutput BuildServiceJobOutput::Parser::parseXml(QXmlStreamReader &xml)
{
    BuildServiceJobOutput output;
    QString text = xml.readElementText();
    // An empty element still says that the job has an output: an empty one.
    if (text.isNull()) {
        text = QLatin1String("");
    }
    output.d->output = text;
    return output;
}

} // namespace Sorvane
