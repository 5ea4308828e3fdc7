#ifndef SORVANE_KNOWLEDGEBASEENTRY_H
#define SORVANE_KNOWLEDGEBASEENTRY_H

#include "parser.h"
#include "sorvane_global.h"

#include <memory>
#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QUrl>

namespace Sorvane {

class KnowledgeBaseEntryPrivate;
namespace Internal {
class AttributeReader;
}

/// A question of a provider's knowledge base and its answer, possibly about one content item.
class SORVANE_EXPORT KnowledgeBaseEntry
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(int contentId READ contentId WRITE setContentId)
    Q_PROPERTY(QString user READ user WRITE setUser)
    Q_PROPERTY(QString status READ status WRITE setStatus)
    Q_PROPERTY(QDateTime changed READ changed WRITE setChanged)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString description READ description WRITE setDescription)
    Q_PROPERTY(QString answer READ answer WRITE setAnswer)
    Q_PROPERTY(int comments READ comments WRITE setComments)
    Q_PROPERTY(QUrl detailPage READ detailPage WRITE setDetailPage)
    Q_PROPERTY(QMap<QString, QString> extendedAttributes READ extendedAttributes)
    SORVANE_DECLARE_RECORD(KnowledgeBaseEntry)

public:
    /// Reads the "content" elements in which knowledge-base answers carry their entries.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<KnowledgeBaseEntry>
    {
    public:
        /// Defined in the library, where the attribute reader's type is complete.
        ///@{
        Parser();
        ~Parser() override;
        ///@}
        QStringList xmlElement() const override;
        KnowledgeBaseEntry parseXml(QXmlStreamReader &xml) override;

    private:
        std::unique_ptr<Internal::AttributeReader> m_attributes;
    };

    /// The provider's id of the entry.
    ///@{
    QString id() const;
    void setId(QString id);
    ///@}
    /// The content item the entry belongs to ("contentId" or "contentid"); 0 when none is named.
    ///@{
    int contentId() const;
    void setContentId(int contentId);
    ///@}
    /// Who asked.
    ///@{
    QString user() const;
    void setUser(const QString &user);
    ///@}
    /// The entry's state as the provider names it.
    ///@{
    QString status() const;
    void setStatus(const QString &status);
    ///@}
    /// When the entry last changed, with the provider's offset when it sent one.
    ///@{
    QDateTime changed() const;
    void setChanged(const QDateTime &changed);
    ///@}
    /// The question's title.
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
    /// The question.
    ///@{
    QString description() const;
    void setDescription(const QString &description);
    ///@}
    /// The answer.
    ///@{
    QString answer() const;
    void setAnswer(const QString &answer);
    ///@}
    /// The number of comments on the entry.
    ///@{
    int comments() const;
    void setComments(int comments);
    ///@}
    /// The entry's web page ("detailpage").
    ///@{
    QUrl detailPage() const;
    void setDetailPage(const QUrl &detailPage);
    ///@}

    /// Sets an element that no field claims, replacing an earlier value of the key.
    void addExtendedAttribute(const QString &key, const QString &value);
    /// The value, or a null string when the entry has none of that key.
    QString extendedAttribute(const QString &key) const;
    /// All extended attributes in key order. Built on each call.
    QMap<QString, QString> extendedAttributes() const;

    /// True when the entry has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::KnowledgeBaseEntry)
Q_DECLARE_METATYPE(Sorvane::KnowledgeBaseEntry)

#endif
