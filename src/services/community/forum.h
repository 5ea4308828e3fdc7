#ifndef SORVANE_FORUM_H
#define SORVANE_FORUM_H

#include "parser.h"
#include "sorvane_global.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>

namespace Sorvane {

class ForumPrivate;

/// A discussion forum with the tree of its sub-forums.
class SORVANE_EXPORT Forum
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString description READ description WRITE setDescription)
    Q_PROPERTY(QDateTime date READ date WRITE setDate)
    Q_PROPERTY(QUrl icon READ icon WRITE setIcon)
    Q_PROPERTY(int childCount READ childCount WRITE setChildCount)
    Q_PROPERTY(int topics READ topics WRITE setTopics)
    Q_PROPERTY(QList<Sorvane::Forum> children READ children WRITE setChildren)
    SORVANE_DECLARE_RECORD(Forum)

public:
    /// Reads "forum" elements, each with its whole tree of sub-forums.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Forum>
    {
    public:
        QStringList xmlElement() const override;
        Forum parseXml(QXmlStreamReader &xml) override;

    private:
        // Sub-forum levels open in the current record; bounds what a hostile answer can nest.
        int m_depth = 0;
    };

    /// The id the topic operations send as "forum".
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The name to show to users.
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
    /// The forum's description.
    ///@{
    QString description() const;
    void setDescription(const QString &description);
    ///@}
    /// The forum's date, in UTC.
    ///@{
    QDateTime date() const;
    void setDate(const QDateTime &date);
    ///@}
    /// The address of the forum's icon.
    ///@{
    QUrl icon() const;
    void setIcon(const QUrl &icon);
    ///@}
    /// The number of sub-forums the server counts; it need not match children().
    ///@{
    int childCount() const;
    void setChildCount(int childCount);
    ///@}
    /// The number of topics in the forum.
    ///@{
    int topics() const;
    void setTopics(int topics);
    ///@}
    /// The sub-forums, each with its own children, in document order.
    ///@{
    QList<Forum> children() const;
    void setChildren(QList<Forum> children);
    ///@}

    /// True when the forum has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Forum)
Q_DECLARE_METATYPE(Sorvane::Forum)

#endif
