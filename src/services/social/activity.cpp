#include "activity.h"
#include "lazyvalues_p.h"
#include "person_p.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class ActivityPrivate : public QSharedData
{
public:
    QString id;
    Person associatedPerson;
    Internal::LazyDateTime timestamp;
    QString message;
    Internal::LazyUrl link;

    SORVANE_RECORD_FIELDS(id, associatedPerson, timestamp, message, link)
};

SORVANE_DEFINE_RECORD(Activity)
SORVANE_RECORD_FIELD(Activity, QString, id, setId)
SORVANE_RECORD_FIELD(Activity, Person, associatedPerson, setAssociatedPerson)
SORVANE_RECORD_FIELD(Activity, QDateTime, timestamp, setTimestamp)
SORVANE_RECORD_FIELD(Activity, QString, message, setMessage)
SORVANE_RECORD_FIELD(Activity, QUrl, link, setLink)

bool Activity::isValid() const { return !d->id.isEmpty(); }

namespace {

// The person's fields stand flat in the entry, not in a person element of their own; its
// avatar address is kept as sent (feeds send no avatar-found flag).
void readPersonId(const Xml::Element &element, ActivityPrivate &record)
{
    record.associatedPerson.setId(element.string());
}
void readAvatar(const Xml::Element &element, ActivityPrivate &record)
{
    PersonPrivate::setAvatarText(record.associatedPerson, element.string());
}
void readFirstName(const Xml::Element &element, ActivityPrivate &record)
{
    record.associatedPerson.setFirstName(element.string());
}
void readLastName(const Xml::Element &element, ActivityPrivate &record)
{
    record.associatedPerson.setLastName(element.string());
}

} // namespace

QStringList Activity::Parser::xmlElement() const { return {QStringLiteral("activity")}; }

Activity Activity::Parser::parseXml(QXmlStreamReader &xml)
{
    // The timestamp is read on its whole text: a positive offset counts as much as a negative
    // one or "Z", and a text without one is local time. A field with elements of its own keeps
    // their text instead of ending the answer (and losing every later activity).
    static const Xml::FieldTable<ActivityPrivate> fields = {
        Xml::treeField<&ActivityPrivate::id>("id"),
        Xml::textHook<ActivityPrivate>("personid", &readPersonId),
        Xml::textHook<ActivityPrivate>("avatarpic", &readAvatar),
        Xml::textHook<ActivityPrivate>("firstname", &readFirstName),
        Xml::textHook<ActivityPrivate>("lastname", &readLastName),
        Xml::treeField<&ActivityPrivate::timestamp, Xml::Conversion::IsoDateTime>("timestamp"),
        Xml::treeField<&ActivityPrivate::message>("message"),
        Xml::treeField<&ActivityPrivate::link>("link"),
    };
    Activity activity;
    Xml::readFields(xml, u"activity", *activity.d, fields);
    return activity;
}

} // namespace Sorvane
