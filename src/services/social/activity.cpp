#include "activity.h"
#include "record_p.h"
#include "recordreader_p.h"

#include <QRegularExpression>

namespace Sorvane {

class ActivityPrivate : public QSharedData
{
public:
    QString id;
    Person associatedPerson;
    QDateTime timestamp;
    QString message;
    QUrl link;

    SORVANE_RECORD_FIELDS(id, associatedPerson, timestamp, message, link)
};

SORVANE_DEFINE_RECORD(Activity)

QString Activity::id() const { return d->id; }
void Activity::setId(const QString &id) { d->id = id; }
Person Activity::associatedPerson() const { return d->associatedPerson; }
void Activity::setAssociatedPerson(const Person &associatedPerson)
{
    d->associatedPerson = associatedPerson;
}
QDateTime Activity::timestamp() const { return d->timestamp; }
void Activity::setTimestamp(const QDateTime &timestamp) { d->timestamp = timestamp; }
QString Activity::message() const { return d->message; }
void Activity::setMessage(const QString &message) { d->message = message; }
QUrl Activity::link() const { return d->link; }
void Activity::setLink(const QUrl &link) { d->link = link; }
bool Activity::isValid() const { return !d->id.isEmpty(); }

QStringList Activity::Parser::xmlElement() const { return {QStringLiteral("activity")}; }

Activity Activity::Parser::parseXml(QXmlStreamReader &xml)
{
    // Activity feeds have always dropped a positive UTC offset and read the rest as local time;
    // a negative offset or a "Z" is left to the ISO reading.
    static const QRegularExpression positiveOffset(QStringLiteral("\\+.*$"));

    Activity activity;
    // The person's fields stand flat in the entry, not in a person element of their own.
    Person person;
    Xml::readRecord(xml, u"activity", [&](QStringView name) {
        if (name == u"id") {
            activity.setId(xml.readElementText());
        } else if (name == u"personid") {
            person.setId(xml.readElementText());
        } else if (name == u"avatarpic") {
            person.setAvatarUrl(Xml::readUrl(xml));
        } else if (name == u"firstname") {
            person.setFirstName(xml.readElementText());
        } else if (name == u"lastname") {
            person.setLastName(xml.readElementText());
        } else if (name == u"timestamp") {
            activity.setTimestamp(
                QDateTime::fromString(xml.readElementText().remove(positiveOffset), Qt::ISODate));
        } else if (name == u"message") {
            activity.setMessage(xml.readElementText());
        } else if (name == u"link") {
            activity.setLink(Xml::readUrl(xml));
        }
    });
    activity.setAssociatedPerson(person);
    return activity;
}

} // namespace Sorvane
