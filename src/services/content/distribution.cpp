#include "distribution.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class DistributionPrivate : public QSharedData
{
public:
    uint id = uint(-1);
    QString name;

    SORVANE_RECORD_FIELDS(id, name)
};

SORVANE_DEFINE_RECORD(Distribution)

uint Distribution::id() const { return d->id; }
void Distribution::setId(uint id) { d->id = id; }
QString Distribution::name() const { return d->name; }
void Distribution::setName(const QString &name) { d->name = name; }

QStringList Distribution::Parser::xmlElement() const { return {QStringLiteral("distribution")}; }

Distribution Distribution::Parser::parseXml(QXmlStreamReader &xml)
{
    Distribution record;
    Xml::readRecord(xml, u"distribution", [&](QStringView name) {
        if (name == u"id") {
            record.setId(uint(Xml::readInt(xml)));
        } else if (name == u"name") {
            record.setName(xml.readElementText());
        }
    });
    return record;
}

} // namespace Sorvane
