/*
 * Holds a topic record and fills it from XML. parseXml() starts from an empty Topic and passes its
 * private data to Xml::readFields, which stores elements through the table rows that name them.
 * The accessors then work on that same data, and an element that never came leaves its member at
 * the initial value.
 */
#include "topic.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class TopicPrivate : public QSharedData
{
public:
    QString id;
    QString forumId;
    QString user;
    QDateTime date;
    QString subject;
    QString content;
    int comments = 0;

    SORVANE_RECORD_FIELDS(id, forumId, user, date, subject, content, comments)
};

SORVANE_DEFINE_RECORD(Topic)
SORVANE_RECORD_FIELD(Topic, QString, id, setId)
SORVANE_RECORD_FIELD(Topic, QString, forumId, setForumId)
SORVANE_RECORD_FIELD(Topic, QString, user, setUser)
SORVANE_RECORD_FIELD(Topic, QDateTime, date, setDate)
SORVANE_RECORD_FIELD(Topic, QString, subject, setSubject)
SORVANE_RECORD_FIELD(Topic, QString, content, setContent)
SORVANE_RECORD_FIELD(Topic, int, comments, setComments)

bool Topic::isValid() const { return !d->id.isEmpty(); }

QStringList Topic::Parser::xmlElement() const { return {QStringLiteral("topic")}; }

Topic Topic::Parser::parseXml(QXmlStreamReader &xml)
{
    // Built on the first call and shared by later ones, since the rows name members of
    // TopicPrivate and hold nothing of a single topic.
    static const Xml::FieldTable<TopicPrivate> fields = {
        Xml::field<&TopicPrivate::id>("id"),
        // The protocol spells this one element with a capital letter.
        Xml::field<&TopicPrivate::forumId>("forumId"),
        Xml::field<&TopicPrivate::user>("user"),
        Xml::field<&TopicPrivate::date, Xml::Conversion::UtcTimestamp>("date"),
        Xml::field<&TopicPrivate::subject>("subject"),
        Xml::field<&TopicPrivate::content>("content"),
        Xml::field<&TopicPrivate::comments>("comments"),
    };
    Topic topic;
    Xml::readFields(xml, u"topic", *topic.d, fields);
    return topic;
}

} // namespace Sorvane
