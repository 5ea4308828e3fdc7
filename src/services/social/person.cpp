#include "person.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class PersonPrivate : public QSharedData
{
public:
    QString id;
    QString firstName;
    QString lastName;
    QDate birthday;
    QString country;
    double latitude = 0.0;
    double longitude = 0.0;
    QUrl avatarUrl;
    QString homepage;
    QString city;
    QMap<QString, QString> extendedAttributes;

    SORVANE_RECORD_FIELDS(id, firstName, lastName, birthday, country, latitude, longitude,
                          avatarUrl, homepage, city, extendedAttributes)
};

SORVANE_DEFINE_RECORD(Person)

QString Person::id() const { return d->id; }
void Person::setId(const QString &id) { d->id = id; }
QString Person::firstName() const { return d->firstName; }
void Person::setFirstName(const QString &firstName) { d->firstName = firstName; }
QString Person::lastName() const { return d->lastName; }
void Person::setLastName(const QString &lastName) { d->lastName = lastName; }
QDate Person::birthday() const { return d->birthday; }
void Person::setBirthday(const QDate &birthday) { d->birthday = birthday; }
QString Person::country() const { return d->country; }
void Person::setCountry(const QString &country) { d->country = country; }
double Person::latitude() const { return d->latitude; }
void Person::setLatitude(double latitude) { d->latitude = latitude; }
double Person::longitude() const { return d->longitude; }
void Person::setLongitude(double longitude) { d->longitude = longitude; }
QUrl Person::avatarUrl() const { return d->avatarUrl; }
void Person::setAvatarUrl(const QUrl &avatarUrl) { d->avatarUrl = avatarUrl; }
QString Person::homepage() const { return d->homepage; }
void Person::setHomepage(const QString &homepage) { d->homepage = homepage; }
QString Person::city() const { return d->city; }
void Person::setCity(const QString &city) { d->city = city; }

void Person::addExtendedAttribute(const QString &key, const QString &value)
{
    d->extendedAttributes.insert(key, value);
}

QString Person::extendedAttribute(const QString &key) const
{
    return d->extendedAttributes.value(key);
}

QMap<QString, QString> Person::extendedAttributes() const { return d->extendedAttributes; }

bool Person::isValid() const { return !d->id.isEmpty(); }

QStringList Person::Parser::xmlElement() const
{
    return {QStringLiteral("person"), QStringLiteral("user")};
}

Person Person::Parser::parseXml(QXmlStreamReader &xml)
{
    Person person;
    bool avatarFound = false;
    // Every child is consumed here, so the only end tag the walk meets is the record's own.
    const QStringView element = xml.name() == u"user" ? QStringView(u"user") : u"person";
    Xml::readRecord(xml, element, [&](QStringView name) {
        if (name == u"personid") {
            person.setId(xml.readElementText());
        } else if (name == u"firstname") {
            person.setFirstName(xml.readElementText());
        } else if (name == u"lastname") {
            person.setLastName(xml.readElementText());
        } else if (name == u"homepage") {
            person.setHomepage(xml.readElementText());
        } else if (name == u"avatarpic") {
            person.setAvatarUrl(Xml::readUrl(xml));
        } else if (name == u"avatarpicfound") {
            // Once found, a later zero does not take the avatar back.
            if (Xml::readInt(xml) != 0) {
                avatarFound = true;
            }
        } else if (name == u"birthday") {
            person.setBirthday(QDate::fromString(xml.readElementText(), Qt::ISODate));
        } else if (name == u"city") {
            person.setCity(xml.readElementText());
        } else if (name == u"country") {
            person.setCountry(xml.readElementText());
        } else if (name == u"latitude") {
            person.setLatitude(xml.readElementText().toFloat());
        } else if (name == u"longitude") {
            person.setLongitude(xml.readElementText().toFloat());
        } else {
            // Every other child is a profile field of the server's own. The name view dies
            // with the next read, so the key is taken first.
            const QString key = name.toString();
            person.addExtendedAttribute(key, xml.readElementText());
        }
    });
    // Servers send a placeholder picture address for persons without an avatar.
    if (!avatarFound) {
        person.setAvatarUrl(QUrl());
    }
    return person;
}

} // namespace Sorvane
