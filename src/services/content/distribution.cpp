/*
 * Holds the data of the Distribution record and fills it from the "id" and "name" children of a
 * "distribution" element.
 */
#include "distribution.h"
#include "contentreader_p.h"
#include "record_p.h"

namespace Sorvane {

class DistributionPrivate : public QSharedData
{
public:
    // Equals 4294967295, which is also what readIntBits() makes of "-1". Text that is not a number
    // gives 0 instead, so it does not look unset.
    uint id = uint(-1);
    QString name;

    SORVANE_RECORD_FIELDS(id, name)
};

SORVANE_DEFINE_RECORD(Distribution)

SORVANE_RECORD_FIELD(Distribution, uint, id, setId)
SORVANE_RECORD_FIELD(Distribution, QString, name, setName)

QStringList Distribution::Parser::xmlElement() const { return {QStringLiteral("distribution")}; }

Distribution Distribution::Parser::parseXml(QXmlStreamReader &xml)
{
    static const Xml::FieldTable<DistributionPrivate> fields = {
        Xml::hook<DistributionPrivate>("id", &Xml::readIntBits<&DistributionPrivate::id>),
        Xml::field<&DistributionPrivate::name>("name"),
    };
    Distribution record;
    Xml::readFields(xml, u"distribution", *record.d, fields);
    return record;
}

} // namespace Sorvane
