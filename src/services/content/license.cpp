/*
 * Stores a license record and reads it from a "license" element through a static table of its
 * three child elements, where "link" fills the url.
 */
#include "license.h"
#include "contentreader_p.h"
#include "lazyvalues_p.h"
#include "record_p.h"

namespace Sorvane {

class LicensePrivate : public QSharedData
{
public:
    // The conversion wraps to the largest uint (4294967295 at 32 bits), so a license numbered 0
    // differs from one whose id was not read.
    uint id = uint(-1);
    QString name;
    Internal::LazyUrl url;

    SORVANE_RECORD_FIELDS(id, name, url)
};

SORVANE_DEFINE_RECORD(License)

SORVANE_RECORD_FIELD(License, uint, id, setId)
SORVANE_RECORD_FIELD(License, QString, name, setName)
SORVANE_RECORD_FIELD(License, QUrl, url, setUrl)

QStringList License::Parser::xmlElement() const { return {QStringLiteral("license")}; }

License License::Parser::parseXml(QXmlStreamReader &xml)
{
    static const Xml::FieldTable<LicensePrivate> fields = {
        Xml::hook<LicensePrivate>("id", &Xml::readIntBits<&LicensePrivate::id>),
        Xml::field<&LicensePrivate::name>("name"),
        Xml::field<&LicensePrivate::url>("link"),
    };
    License record;
    Xml::readFields(xml, u"license", *record.d, fields);
    return record;
}

} // namespace Sorvane
