#include "person.h"
#include "attributemap_p.h"
#include "person_p.h"
#include "record_p.h"
#include "recordreader_p.h"

#include <QtNumeric>

namespace Sorvane {

SORVANE_DEFINE_RECORD(Person)
SORVANE_RECORD_FIELD(Person, QString, id, setId)
SORVANE_RECORD_FIELD(Person, QString, firstName, setFirstName)
SORVANE_RECORD_FIELD(Person, QString, lastName, setLastName)
SORVANE_RECORD_FIELD(Person, QDate, birthday, setBirthday)
SORVANE_RECORD_FIELD(Person, QString, country, setCountry)
SORVANE_RECORD_FIELD(Person, double, latitude, setLatitude)
SORVANE_RECORD_FIELD(Person, double, longitude, setLongitude)
SORVANE_RECORD_FIELD(Person, QUrl, avatarUrl, setAvatarUrl)
SORVANE_RECORD_FIELD(Person, QString, homepage, setHomepage)
SORVANE_RECORD_FIELD(Person, QString, city, setCity)

void Person::addExtendedAttribute(const QString &key, const QString &value)
{
    d->extendedAttributes.insert(key, value);
}

QString Person::extendedAttribute(const QString &key) const
{
    return d->extendedAttributes.value(key);
}

QMap<QString, QString> Person::extendedAttributes() const { return d->extendedAttributes.toMap(); }

bool Person::isValid() const { return !d->id.isEmpty(); }

namespace {

// A position in degrees at single precision. "nan" and "inf" read as floats, but no position is
// either: they count as texts that are not numbers.
double readDegrees(QXmlStreamReader &xml)
{
    const double degrees = Xml::fromText<Xml::Conversion::Float>(Xml::readTreeText(xml));
    return qIsFinite(degrees) ? degrees : 0.0;
}
void readLatitude(QXmlStreamReader &xml, PersonPrivate &record)
{
    record.latitude = readDegrees(xml);
}
void readLongitude(QXmlStreamReader &xml, PersonPrivate &record)
{
    record.longitude = readDegrees(xml);
}

} // namespace

Person::Parser::Parser() : m_attributes(std::make_unique<Internal::AttributeReader>()) {}
Person::Parser::~Parser() = default;

QStringList Person::Parser::xmlElement() const
{
    return {QStringLiteral("person"), QStringLiteral("user")};
}

Person Person::Parser::parseXml(QXmlStreamReader &xml)
{
    using Xml::Conversion;
    // Friend lists run to thousands of persons, kept for as long as the application shows
    // them: the texts are held at their exact size. Servers send some fields as structure
    // ("<city><name>...</name></city>"); every child is read with the text of the elements
    // inside it, as an error there would end the list and lose every later person.
    static const Xml::FieldTable<PersonPrivate> fields = {
        Xml::treeField<&PersonPrivate::id, Conversion::CompactText>("personid"),
        Xml::treeField<&PersonPrivate::firstName, Conversion::CompactText>("firstname"),
        Xml::treeField<&PersonPrivate::lastName, Conversion::CompactText>("lastname"),
        Xml::treeField<&PersonPrivate::homepage, Conversion::CompactText>("homepage"),
        Xml::treeField<&PersonPrivate::avatarUrl>("avatarpic"),
        Xml::treeField<&PersonPrivate::birthday>("birthday"),
        Xml::treeField<&PersonPrivate::city, Conversion::CompactText>("city"),
        Xml::treeField<&PersonPrivate::country, Conversion::CompactText>("country"),
        Xml::hook<PersonPrivate>("latitude", &readLatitude),
        Xml::hook<PersonPrivate>("longitude", &readLongitude),
    };
    Person person;
    bool avatarFound = false;
    // Every child is consumed (an unknown one becomes an attribute), so the only end tag the
    // walk meets is the record's own, whichever of the two names opened it.
    const QStringView element = xml.name() == u"user" ? QStringView(u"user") : u"person";
    Xml::readFields(xml, element, *person.d, fields, [&](QStringView name) {
        if (name == u"avatarpicfound") {
            // Once found, a later zero does not take the avatar back.
            avatarFound =
                Xml::fromText<Xml::Conversion::Int>(Xml::readTreeText(xml)) != 0 || avatarFound;
        } else {
            m_attributes->read(xml, name, Internal::ChildElements::Text);
        }
    });
    person.d->extendedAttributes = m_attributes->take();
    // Servers send a placeholder picture address for persons without an avatar.
    if (!avatarFound) {
        person.d->avatarUrl = QUrl();
    }
    return person;
}

} // namespace Sorvane
