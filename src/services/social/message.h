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
    enum Status : int {
        Unread = 0,  ///< not read yet
        Read = 1,    ///< read, not answered
        Answered = 2 ///< answered
    };
    Q_ENUM(Status)

    /// Reads "message" elements.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Message>
    {
    public:
        QStringList xmlElement() const override;
        Message parseXml(QXmlStreamReader &xml) override;
    };

    /// The server's id of the message, as requestMessage() takes it.
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The sender's person id ("messagefrom").
    ///@{
    QString from() const;
    void setFrom(const QString &from);
    ///@}
    /// The recipient's person id ("messageto"); postMessage() sends it.
    ///@{
    QString to() const;
    void setTo(const QString &to);
    ///@}
    /// When it was sent, with the offset the server gave.
    ///@{
    QDateTime sent() const;
    void setSent(const QDateTime &sent);
    ///@}
    /// The status number the server gave, kept also when it has no name here.
    ///@{
    Status status() const;
    void setStatus(Status status);
    ///@}
    /// The subject line.
    ///@{
    QString subject() const;
    void setSubject(const QString &subject);
    ///@}
    /// The message text; postMessage() sends it as "message".
    ///@{
    QString body() const;
    void setBody(const QString &body);
    ///@}

    /// True when the message has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Message)
Q_DECLARE_METATYPE(Sorvane::Message)

#endif
