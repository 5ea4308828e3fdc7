#ifndef SORVANE_ACTIVITY_H
#define SORVANE_ACTIVITY_H

#include "parser.h"
#include "person.h"
#include "sorvane_global.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUrl>

namespace Sorvane {

class ActivityPrivate;

/// One entry of the activity feed: a short text about a person, with a time and a link.
class SORVANE_EXPORT Activity
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(Sorvane::Person associatedPerson READ associatedPerson WRITE setAssociatedPerson)
    Q_PROPERTY(QDateTime timestamp READ timestamp WRITE setTimestamp)
    Q_PROPERTY(QString message READ message WRITE setMessage)
    Q_PROPERTY(QUrl link READ link WRITE setLink)
    SORVANE_DECLARE_RECORD(Activity)

public:
    /// Reads "activity" elements.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Activity>
    {
    public:
        QStringList xmlElement() const override;
        Activity parseXml(QXmlStreamReader &xml) override;
    };

    /// The server's id of the entry.
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The person the entry is about; an answer fills only its id, names and avatar address.
    ///@{
    Person associatedPerson() const;
    void setAssociatedPerson(const Person &associatedPerson);
    ///@}
    /// When it happened, with the offset the server gave; local time when it gave none.
    ///@{
    QDateTime timestamp() const;
    void setTimestamp(const QDateTime &timestamp);
    ///@}
    /// The entry's text.
    ///@{
    QString message() const;
    void setMessage(const QString &message);
    ///@}
    /// An address the entry points to; empty when it has none.
    ///@{
    QUrl link() const;
    void setLink(const QUrl &link);
    ///@}

    /// True when the entry has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Activity)
Q_DECLARE_METATYPE(Sorvane::Activity)

#endif
