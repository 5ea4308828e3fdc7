#ifndef SORVANE_MESSAGE_H
#define SORVANE_MESSAGE_H

#include "parser.h"
#include "sorvane_global.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace Sorvane {

class MessagePrivate;

/// A private message between two persons.
class SORVANE_EXPORT Message
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString from READ from WRITE setFrom)
    Q_PROPERTY(QString to READ to WRITE setTo)
    Q_PROPERTY(QDateTime sent READ sent WRITE setSent)
    Q_PROPERTY(Sorvane::Message::Status status READ status WRITE setStatus)
    Q_PROPERTY(QString subject READ subject WRITE setSubject)
    Q_PROPERTY(QString body READ body WRITE setBody)
    SORVANE_DECLARE_RECORD(Message)

public:
    /// The provider's status number of a message. The underlying int holds any number a server
    /// sends, not only the ones named here.
    enum Status : int { Unread = 0, Read = 1, Answered = 2 };
    Q_ENUM(Status)

    /// Reads "message" elements.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Message>
    {
    public:
        QStringList xmlElement() const override;
        Message parseXml(QXmlStreamReader &xml) override;
    };

    QString id() const;
    void setId(const QString &id);
    /// The sender's person id.
    QString from() const;
    void setFrom(const QString &from);
    /// The recipient's person id.
    QString to() const;
    void setTo(const QString &to);
    /// When it was sent, with the offset the server gave.
    QDateTime sent() const;
    void setSent(const QDateTime &sent);
    Status status() const;
    void setStatus(Status status);
    QString subject() const;
    void setSubject(const QString &subject);
    QString body() const;
    void setBody(const QString &body);

    /// True when the message has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Message)
Q_DECLARE_METATYPE(Sorvane::Message)

#endif
