/*
 * Holds the data behind Publisher and builds one from XML. parseXml() passes a table of element
 * names to Xml::readFields(), which fills the record's private data: simple texts through member
 * entries, the two nested lists through hooks. The "fields" hook runs readField() for each "field"
 * child, and that function fills one Field from a table of its own, with readOptions() one level
 * deeper.
 */
#include "publisher.h"
#include "record_p.h"
#include "recordreader_p.h"
#include "target.h"

namespace Sorvane {

class PublisherPrivate : public QSharedData
{
public:
    QString id;
    QString name;
    QString url;
    QList<Field> fields;
    QList<Target> targets;

    SORVANE_RECORD_FIELDS(id, name, url, fields, targets)
};

SORVANE_DEFINE_RECORD(Publisher)
SORVANE_REGISTER_RECORD_TYPE(Field)
SORVANE_RECORD_FIELD(Publisher, QString, id, setId)
SORVANE_RECORD_FIELD(Publisher, QString, name, setName)
SORVANE_RECORD_FIELD(Publisher, QString, url, setUrl)

QList<Field> Publisher::fields() const { return d->fields; }
void Publisher::addField(const Field &field) { d->fields.append(field); }
QList<Target> Publisher::targets() const { return d->targets; }
void Publisher::addTarget(const Target &target) { d->targets.append(target); }

bool Publisher::isValid() const { return !d->id.isEmpty(); }

QStringList Publisher::Parser::xmlElement() const
{
    return {QStringLiteral("publisher"), QStringLiteral("user")};
}

namespace {

// The OCS boolean is the lower-case word; nothing else counts as true.
void readRequired(const Xml::Element &element, Field &field)
{
    field.required = element.text() == u"true";
}

void readOptions(QXmlStreamReader &xml, Field &field)
{
    // Appends to what the field already holds, so a second "options" element would extend the
    // list, not replace it.
    Xml::readRecord(xml, u"options", [&](QStringView name) {
        if (name == u"option") {
            field.options.append(Internal::readCompactText(xml));
        }
    });
}

Field readField(QXmlStreamReader &xml)
{
    static const Xml::FieldTable<Field> rows = {
        Xml::field<&Field::type>("fieldtype"),      Xml::field<&Field::name>("name"),
        Xml::field<&Field::fieldsize>("fieldsize"), Xml::textHook<Field>("required", &readRequired),
        Xml::hook<Field>("options", &readOptions),
    };
    // A new Field for every element, so a missing "fieldsize" or "required" leaves 0 or false, not
    // the previous field's value.
    Field field;
    Xml::readFields(xml, u"field", field, rows);
    return field;
}

void readFieldList(QXmlStreamReader &xml, PublisherPrivate &publisher)
{
    Xml::readRecord(xml, u"fields", [&](QStringView name) {
        if (name == u"field") {
            // readField() matches names against its own table, so a "name" in here becomes the
            // field's name and does not overwrite the publisher's.
            publisher.fields.append(readField(xml));
        }
    });
}

// A publisher names its targets in the element text; they carry no id.
void readTargets(QXmlStreamReader &xml, PublisherPrivate &publisher)
{
    Xml::readRecord(xml, u"supportedtargets", [&](QStringView name) {
        if (name == u"target") {
            // Target is filled by position, id first. Both members are strings, so swapping the
            // two arguments would still compile and put the name into the id.
            publisher.targets.append(Target{QString(), Internal::readCompactText(xml)});
        }
    });
}

} // namespace

Publisher Publisher::Parser::parseXml(QXmlStreamReader &xml)
{
    static const Xml::FieldTable<PublisherPrivate> fields = {
        Xml::field<&PublisherPrivate::id>("id"),
        Xml::field<&PublisherPrivate::name>("name"),
        Xml::field<&PublisherPrivate::url>("registrationurl"),
        Xml::hook<PublisherPrivate>("fields", &readFieldList),
        Xml::hook<PublisherPrivate>("supportedtargets", &readTargets),
    };
    Publisher publisher;
    // The element the record came in ("publisher" or "user") ends it.
    const QString element = xml.name().toString();
    Xml::readFields(xml, element, *publisher.d, fields);
    return publisher;
}

} // namespace Sorvane
