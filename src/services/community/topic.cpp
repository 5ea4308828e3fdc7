#include "topic.h"
#include "record_p.h"
#include "recordreader_p.h"
#include "timestamp_p.h"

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

QString Topic::id() const { return d->id; }
void Topic::setId(const QString &id) { d->id = id; }
QString Topic::forumId() const { return d->forumId; }
void Topic::setForumId(const QString &forumId) { d->forumId = forumId; }
QString Topic::user() const { return d->user; }
void Topic::setUser(const QString &user) { d->user = user; }
QDateTime Topic::date() const { return d->date; }
void Topic::setDate(const QDateTime &date) { d->date = date; }
QString Topic::subject() const { return d->subject; }
void Topic::setSubject(const QString &subject) { d->subject = subject; }
QString Topic::content() const { return d->content; }
void Topic::setContent(const QString &content) { d->content = content; }
int Topic::comments() const { return d->comments; }
void Topic::setComments(int comments) { d->comments = comments; }
bool Topic::isValid() const { return !d->id.isEmpty(); }

QStringList Topic::Parser::xmlElement() const { return {QStringLiteral("topic")}; }

Topic Topic::Parser::parseXml(QXmlStreamReader &xml)
{
    Topic topic;
    Xml::readRecord(xml, u"topic", [&](QStringView name) {
        if (name == u"id") {
            topic.setId(xml.readElementText());
        } else if (name == u"forumId") {
            topic.setForumId(xml.readElementText());
        } else if (name == u"user") {
            topic.setUser(xml.readElementText());
        } else if (name == u"date") {
            topic.setDate(readUtcTimestamp(xml.readElementText()));
        } else if (name == u"subject") {
            topic.setSubject(xml.readElementText());
        } else if (name == u"content") {
            topic.setContent(xml.readElementText());
        } else if (name == u"comments") {
            topic.setComments(Xml::readInt(xml));
        }
    });
    return topic;
}

} // namespace Sorvane
