#ifndef SORVANE_TOPIC_H
#define SORVANE_TOPIC_H

#include "parser.h"
#include "sorvane_global.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace Sorvane {

class TopicPrivate;

/// A topic posted in a forum.
class SORVANE_EXPORT Topic
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString forumId READ forumId WRITE setForumId)
    Q_PROPERTY(QString user READ user WRITE setUser)
    Q_PROPERTY(QDateTime date READ date WRITE setDate)
    Q_PROPERTY(QString subject READ subject WRITE setSubject)
    Q_PROPERTY(QString content READ content WRITE setContent)
    Q_PROPERTY(int comments READ comments WRITE setComments)
    SORVANE_DECLARE_RECORD(Topic)

public:
    /// Reads "topic" elements.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Topic>
    {
    public:
        QStringList xmlElement() const override;
        Topic parseXml(QXmlStreamReader &xml) override;
    };

    /// The server's id of the topic.
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The id of the forum that holds the topic ("forumId").
    ///@{
    QString forumId() const;
    void setForumId(const QString &forumId);
    ///@}
    /// The person id of the author.
    ///@{
    QString user() const;
    void setUser(const QString &user);
    ///@}
    /// The topic's date, in UTC.
    ///@{
    QDateTime date() const;
    void setDate(const QDateTime &date);
    ///@}
    /// The subject line.
    ///@{
    QString subject() const;
    void setSubject(const QString &subject);
    ///@}
    /// The topic's text.
    ///@{
    QString content() const;
    void setContent(const QString &content);
    ///@}
    /// The number of comments on the topic.
    ///@{
    int comments() const;
    void setComments(int comments);
    ///@}

    /// True when the topic has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Topic)
Q_DECLARE_METATYPE(Sorvane::Topic)

#endif
