/*
 * Reads the name, type and stored value of a single publisher field from a "field" element and
 * keeps them in a PublisherField. Unlike the reading of a publisher's own field definitions, it
 * has no nested lists, so a table of plain members is enough.
 */
#include "publisherfield.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class PublisherFieldPrivate : public QSharedData
{
public:
    QString name;
    QString type;
    QString data;

    SORVANE_RECORD_FIELDS(name, type, data)
};

SORVANE_DEFINE_RECORD(PublisherField)
SORVANE_RECORD_FIELD(PublisherField, QString, name, setName)
SORVANE_RECORD_FIELD(PublisherField, QString, type, setType)
SORVANE_RECORD_FIELD(PublisherField, QString, data, setData)

bool PublisherField::isValid() const { return true; }

QStringList PublisherField::Parser::xmlElement() const { return {QStringLiteral("field")}; }

PublisherField PublisherField::Parser::parseXml(QXmlStreamReader &xml)
{
    // The type comes from "fieldtype", while the other two members share their element's name.
    static const Xml::FieldTable<PublisherFieldPrivate> fields = {
        Xml::field<&PublisherFieldPrivate::type>("fieldtype"),
        Xml::field<&PublisherFieldPrivate::name>("name"),
        Xml::field<&PublisherFieldPrivate::data>("data"),
    };
    PublisherField field;
    Xml::readFields(xml, u"field", *field.d, fields);
    return field;
}

} // namespace Sorvane
