#include "homepagetype.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class HomePageTypePrivate : public QSharedData
{
public:
    uint id = uint(-1);
    QString name;

    SORVANE_RECORD_FIELDS(id, name)
};

SORVANE_DEFINE_RECORD(HomePageType)

uint HomePageType::id() const { return d->id; }
void HomePageType::setId(uint id) { d->id = id; }
QString HomePageType::name() const { return d->name; }
void HomePageType::setName(const QString &name) { d->name = name; }

QStringList HomePageType::Parser::xmlElement() const { return {QStringLiteral("homepagetype")}; }

HomePageType HomePageType::Parser::parseXml(QXmlStreamReader &xml)
{
    HomePageType record;
    Xml::readRecord(xml, u"homepagetype", [&](QStringView name) {
        if (name == u"id") {
            record.setId(uint(Xml::readInt(xml)));
        } else if (name == u"name") {
            record.setName(xml.readElementText());
        }
    });
    return record;
}

} // namespace Sorvane
