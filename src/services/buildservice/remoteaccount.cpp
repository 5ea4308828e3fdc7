/*
 * Holds a user's account on a remote service and reads it from XML. The parser accepts two element
 * names, and parseXml takes the actual one from the reader before filling RemoteAccountPrivate
 * through a table of plain text members. An account without an id can still be parsed; isValid is
 * what tells the caller about it.
 */
#include "remoteaccount.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class RemoteAccountPrivate : public QSharedData
{
public:
    QString id;
    QString type;
    QString remoteServiceId;
    QString data;
    QString login;
    QString password;

    SORVANE_RECORD_FIELDS(id, type, remoteServiceId, data, login, password)
};

SORVANE_DEFINE_RECORD(RemoteAccount)
SORVANE_RECORD_FIELD(RemoteAccount, QString, id, setId)
SORVANE_RECORD_FIELD(RemoteAccount, QString, type, setType)
SORVANE_RECORD_FIELD(RemoteAccount, QString, remoteServiceId, setRemoteServiceId)
SORVANE_RECORD_FIELD(RemoteAccount, QString, data, setData)
SORVANE_RECORD_FIELD(RemoteAccount, QString, login, setLogin)
SORVANE_RECORD_FIELD(RemoteAccount, QString, password, setPassword)

bool RemoteAccount::isValid() const { return !d->id.isEmpty(); }

QStringList RemoteAccount::Parser::xmlElement() const
{
    return {QStringLiteral("remoteaccount"), QStringLiteral("user")};
}

RemoteAccount RemoteAccount::Parser::parseXml(QXmlStreamReader &xml)
{
    // "type" and "typeid" are separate elements: the first fills type, the second remoteServiceId,
    // so the two rows must not be swapped.
    static const Xml::FieldTable<RemoteAccountPrivate> fields = {
        Xml::field<&RemoteAccountPrivate::id>("id"),
        Xml::field<&RemoteAccountPrivate::type>("type"),
        Xml::field<&RemoteAccountPrivate::remoteServiceId>("typeid"),
        Xml::field<&RemoteAccountPrivate::data>("data"),
        Xml::field<&RemoteAccountPrivate::login>("login"),
        Xml::field<&RemoteAccountPrivate::password>("password"),
    };
    RemoteAccount account;
    // The element the record came in ("remoteaccount" or "user") ends it.
    const QString element = xml.name().toString();
    Xml::readFields(xml, element, *account.d, fields);
    return account;
}

} // namespace Sorvane
