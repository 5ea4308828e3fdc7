/*
 * Reads a homepagetype element into a record of a number and a name, matching child elements to
 * private members through a field table.
 */
#include "homepagetype.h"
#include "contentreader_p.h"
#include "record_p.h"

namespace Sorvane {

class HomePageTypePrivate : public QSharedData
{
public:
    // uint(-1) means that no id has been read, so a provider's id of 0 stays distinguishable from
    // a missing one.
    uint id = uint(-1);
    QString name;

    SORVANE_RECORD_FIELDS(id, name)
};

SORVANE_DEFINE_RECORD(HomePageType)

SORVANE_RECORD_FIELD(HomePageType, uint, id, setId)
SORVANE_RECORD_FIELD(HomePageType, QString, name, setName)

QStringList HomePageType::Parser::xmlElement() const { return {QStringLiteral("homepagetype")}; }

HomePageType HomePageType::Parser::parseXml(QXmlStreamReader &xml)
{
    // Built on the first call and reused by later ones.
    static const Xml::FieldTable<HomePageTypePrivate> fields = {
        Xml::hook<HomePageTypePrivate>("id", &Xml::readIntBits<&HomePageTypePrivate::id>),
        Xml::field<&HomePageTypePrivate::name>("name"),
    };
    HomePageType record;
    Xml::readFields(xml, u"homepagetype", *record.d, fields);
    return record;
}

} // namespace Sorvane
