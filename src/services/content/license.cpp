#include "license.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class LicensePrivate : public QSharedData
{
public:
    uint id = uint(-1);
    QString name;
    QUrl url;

    SORVANE_RECORD_FIELDS(id, name, url)
};

SORVANE_DEFINE_RECORD(License)

uint License::id() const { return d->id; }
void License::setId(uint id) { d->id = id; }
QString License::name() const { return d->name; }
void License::setName(const QString &name) { d->name = name; }
QUrl License::url() const { return d->url; }
void License::setUrl(const QUrl &url) { d->url = url; }

QStringList License::Parser::xmlElement() const { return {QStringLiteral("license")}; }

License License::Parser::parseXml(QXmlStreamReader &xml)
{
    License record;
    Xml::readRecord(xml, u"license", [&](QStringView name) {
        if (name == u"id") {
            record.setId(uint(Xml::readInt(xml)));
        } else if (name == u"name") {
            record.setName(xml.readElementText());
        } else if (name == u"link") {
            record.setUrl(Xml::readUrl(xml));
        }
    });
    return record;
}

} // namespace Sorvane
