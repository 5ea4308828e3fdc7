/*
 * Stores a private message and reads it from a "message" element. A static table sends each known
 * child to its member, with "messagefrom", "messageto" and "senddate" landing in from, to and
 * sent; the status alone goes through a function of its own, which turns the number into the
 * enumeration.
 */
#include "message.h"
#include "lazyvalues_p.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class MessagePrivate : public QSharedData
{
public:
    QString id;
    QString from;
    QString to;
    Internal::LazyDateTime sent;
    // Stays in place when the element has no "status" child, so such a message counts as unread.
    Message::Status status = Message::Unread;
    QString subject;
    QString body;

    SORVANE_RECORD_FIELDS(id, from, to, sent, status, subject, body)
};

SORVANE_DEFINE_RECORD(Message)
SORVANE_RECORD_FIELD(Message, QString, id, setId)
SORVANE_RECORD_FIELD(Message, QString, from, setFrom)
SORVANE_RECORD_FIELD(Message, QString, to, setTo)
SORVANE_RECORD_FIELD(Message, QDateTime, sent, setSent)
SORVANE_RECORD_FIELD(Message, Message::Status, status, setStatus)
SORVANE_RECORD_FIELD(Message, QString, subject, setSubject)
SORVANE_RECORD_FIELD(Message, QString, body, setBody)

bool Message::isValid() const { return !d->id.isEmpty(); }

namespace {
// The number as the server sent it, named by the enumeration or not.
void readStatus(const Xml::Element &element, MessagePrivate &record)
{
    // toInt() gives 0 for text that is not a number, so "abc" reads as Unread, while "7" is kept
    // as Status(7). The cast is well defined for any int because the enumeration fixes int as its
    // underlying type.
    record.status = Message::Status(element.text().toInt());
}
} // namespace

QStringList Message::Parser::xmlElement() const { return {QStringLiteral("message")}; }

Message Message::Parser::parseXml(QXmlStreamReader &xml)
{
    static const Xml::FieldTable<MessagePrivate> fields = {
        Xml::field<&MessagePrivate::id>("id"),
        Xml::field<&MessagePrivate::from>("messagefrom"),
        Xml::field<&MessagePrivate::to>("messageto"),
        Xml::field<&MessagePrivate::sent>("senddate"),
        Xml::textHook<MessagePrivate>("status", &readStatus),
        Xml::field<&MessagePrivate::subject>("subject"),
        Xml::field<&MessagePrivate::body>("body"),
    };
    Message message;
    Xml::readFields(xml, u"message", *message.d, fields);
    return message;
}

} // namespace Sorvane
