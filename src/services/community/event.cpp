#include "event.h"
#include "lazyvalues_p.h"
#include "record_p.h"
#include "recordreader_p.h"

#include <algorithm>
#include <QRegularExpression>

namespace Sorvane {

class EventPrivate : public QSharedData
{
public:
    QString id;
    QString name;
    QString description;
    QString user;
    QDate startDate;
    QDate endDate;
    double latitude = 0;
    double longitude = 0;
    Internal::LazyUrl homepage;
    QString country;
    QString city;
    QMap<QString, QString> extendedAttributes;

    SORVANE_RECORD_FIELDS(id, name, description, user, startDate, endDate, latitude, longitude,
                          homepage, country, city, extendedAttributes)
};

SORVANE_DEFINE_RECORD(Event)
SORVANE_RECORD_FIELD(Event, QString, id, setId)
SORVANE_RECORD_FIELD(Event, QString, name, setName)
SORVANE_RECORD_FIELD(Event, QString, description, setDescription)
SORVANE_RECORD_FIELD(Event, QString, user, setUser)
SORVANE_RECORD_FIELD(Event, QDate, startDate, setStartDate)
SORVANE_RECORD_FIELD(Event, QDate, endDate, setEndDate)
SORVANE_RECORD_FIELD(Event, double, latitude, setLatitude)
SORVANE_RECORD_FIELD(Event, double, longitude, setLongitude)
SORVANE_RECORD_FIELD(Event, QUrl, homepage, setHomepage)
SORVANE_RECORD_FIELD(Event, QString, country, setCountry)
SORVANE_RECORD_FIELD(Event, QString, city, setCity)

void Event::addExtendedAttribute(const QString &key, const QString &value)
{
    d->extendedAttributes.insert(key, value);
}

QString Event::extendedAttribute(const QString &key) const
{
    return d->extendedAttributes.value(key);
}

QMap<QString, QString> Event::extendedAttributes() const { return d->extendedAttributes; }

bool Event::isValid() const { return !d->id.isEmpty(); }

QStringList Event::Parser::xmlElement() const { return {QStringLiteral("event")}; }

namespace {

// Event servers write a day with its UTC offset ("2010-05-01+02:00"); the day is what counts.
// What follows the first "+" is cut off; the ISO reading then takes the day from the first ten
// characters, so that a "-" offset or a time of day after them is passed over as well.
QDate readDate(QStringView text)
{
    // A text of printable ASCII holds no line break for the expression to stop at: the cut is at
    // its first "+", found without running the expression on every event.
    const bool printable = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f;
    });
    if (printable) {
        const qsizetype plus = text.indexOf(u'+');
        return QDate::fromString(plus < 0 ? text : text.first(plus), Qt::ISODate);
    }
    static const QRegularExpression offset(QStringLiteral("\\+.*$"));
    QString day = text.toString();
    day.remove(offset);
    return QDate::fromString(day, Qt::ISODate);
}

void readStartDate(const Xml::Element &element, EventPrivate &record)
{
    record.startDate = readDate(element.text());
}

void readEndDate(const Xml::Element &element, EventPrivate &record)
{
    record.endDate = readDate(element.text());
}

} // namespace

Event Event::Parser::parseXml(QXmlStreamReader &xml)
{
    static const Xml::FieldTable<EventPrivate> fields = {
        Xml::treeField<&EventPrivate::id>("id"),
        Xml::treeField<&EventPrivate::name>("name"),
        Xml::treeField<&EventPrivate::description>("description"),
        Xml::treeField<&EventPrivate::user>("user"),
        Xml::textHook<EventPrivate>("startdate", &readStartDate),
        Xml::textHook<EventPrivate>("enddate", &readEndDate),
        Xml::treeField<&EventPrivate::latitude>("latitude"),
        Xml::treeField<&EventPrivate::longitude>("longitude"),
        Xml::treeField<&EventPrivate::homepage>("homepage"),
        Xml::treeField<&EventPrivate::country>("country"),
        Xml::treeField<&EventPrivate::city>("city"),
    };
    Event event;
    // An element with children of its own, known or not, keeps the text they hold: read as plain
    // text it would end the whole answer with an error, and every event after it would be lost.
    Xml::readFields(xml, u"event", *event.d, fields, [&](QStringView name) {
        const QString key = name.toString();
        event.d->extendedAttributes.insert(key, Xml::readTreeText(xml));
    });
    return event;
}

} // namespace Sorvane
