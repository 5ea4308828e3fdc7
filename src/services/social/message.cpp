#include "message.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class MessagePrivate : public QSharedData
{
public:
    QString id;
    QString from;
    QString to;
    QDateTime sent;
    Message::Status status = Message::Unread;
    QString subject;
    QString body;

    SORVANE_RECORD_FIELDS(id, from, to, sent, status, subject, body)
};

SORVANE_DEFINE_RECORD(Message)

QString Message::id() const { return d->id; }
void Message::setId(const QString &id) { d->id = id; }
QString Message::from() const { return d->from; }
void Message::setFrom(const QString &from) { d->from = from; }
QString Message::to() const { return d->to; }
void Message::setTo(const QString &to) { d->to = to; }
QDateTime Message::sent() const { return d->sent; }
void Message::setSent(const QDateTime &sent) { d->sent = sent; }
Message::Status Message::status() const { return d->status; }
void Message::setStatus(Status status) { d->status = status; }
QString Message::subject() const { return d->subject; }
void Message::setSubject(const QString &subject) { d->subject = subject; }
QString Message::body() const { return d->body; }
void Message::setBody(const QString &body) { d->body = body; }
bool Message::isValid() const { return !d->id.isEmpty(); }

QStringList Message::Parser::xmlElement() const { return {QStringLiteral("message")}; }

Message Message::Parser::parseXml(QXmlStreamReader &xml)
{
    Message message;
    Xml::readRecord(xml, u"message", [&](QStringView name) {
        if (name == u"id") {
            message.setId(xml.readElementText());
        } else if (name == u"messagefrom") {
            message.setFrom(xml.readElementText());
        } else if (name == u"messageto") {
            message.setTo(xml.readElementText());
        } else if (name == u"senddate") {
            message.setSent(Xml::readIsoDateTime(xml));
        } else if (name == u"status") {
            message.setStatus(Status(Xml::readInt(xml)));
        } else if (name == u"subject") {
            message.setSubject(xml.readElementText());
        } else if (name == u"body") {
            message.setBody(xml.readElementText());
        }
    });
    return message;
}

} // namespace Sorvane
