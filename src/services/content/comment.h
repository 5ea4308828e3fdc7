#ifndef SORVANE_COMMENT_H
#define SORVANE_COMMENT_H

#include "parser.h"
#include "sorvane_global.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace Sorvane {

class CommentPrivate;

/// A comment on something a provider offers, with the answers to it as comments of their own.
class SORVANE_EXPORT Comment
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString subject READ subject WRITE setSubject)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(int childCount READ childCount WRITE setChildCount)
    Q_PROPERTY(QString user READ user WRITE setUser)
    Q_PROPERTY(QDateTime date READ date WRITE setDate)
    Q_PROPERTY(int score READ score WRITE setScore)
    Q_PROPERTY(QList<Sorvane::Comment> children READ children WRITE setChildren)
    SORVANE_DECLARE_RECORD(Comment)

public:
    /// The kind of object commented on. The type is int-sized, so that any number passed in is a
    /// value of it; those without a wire code are refused.
    enum Type : int {
        CommentType1 = 0, ///< code "1": comments on a content item
        CommentType4 = 1, ///< code "4": on the forum
        CommentType7 = 2, ///< code "7": on a knowledge base entry
        CommentType8 = 3  ///< code "8": on an event
    };
    Q_ENUM(Type)

    /// Reads "comment" elements with their answers. A tree nested deeper than 256 levels ends
    /// the reading as an unreadable document does, so that no answer can exhaust the stack.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Comment>
    {
    public:
        QStringList xmlElement() const override;
        /// Reads one comment and, each through this function, the answers below it.
        Comment parseXml(QXmlStreamReader &xml) override;

    private:
        int m_depth = 0;
    };

    /// The code the protocol uses for the type, or a null string for a value without one.
    static QString commentTypeToString(Type type);

    /// The provider's id of the comment.
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The comment's title.
    ///@{
    QString subject() const;
    void setSubject(const QString &subject);
    ///@}
    /// The comment's text.
    ///@{
    QString text() const;
    void setText(const QString &text);
    ///@}
    /// The number of answers as the provider reports it, whatever children() holds.
    ///@{
    int childCount() const;
    void setChildCount(int childCount);
    ///@}
    /// The author's user id.
    ///@{
    QString user() const;
    void setUser(const QString &user);
    ///@}
    /// When it was written, in UTC.
    ///@{
    QDateTime date() const;
    void setDate(const QDateTime &date);
    ///@}
    /// The comment's rating as the provider reports it.
    ///@{
    int score() const;
    void setScore(int score);
    ///@}
    /// The answers the provider sent, each with answers of its own.
    ///@{
    QList<Comment> children() const;
    void setChildren(QList<Comment> children);
    ///@}

    /// True when the comment has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Comment)
Q_DECLARE_METATYPE(Sorvane::Comment)

#endif
