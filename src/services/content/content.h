#ifndef SORVANE_CONTENT_H
#define SORVANE_CONTENT_H

#include "downloaddescription.h"
#include "homepageentry.h"
#include "icon.h"
#include "parser.h"
#include "sorvane_global.h"

#include <memory>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QUrl>

namespace Sorvane {

class ContentPrivate;
namespace Internal {
class AttributeReader;
}

/// One content item of a provider. Besides its fixed fields it keeps every other element the
/// provider sent as an attribute; the publishing operations send those attributes back.
class SORVANE_EXPORT Content
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(int downloads READ downloads WRITE setDownloads)
    Q_PROPERTY(int numberOfComments READ numberOfComments WRITE setNumberOfComments)
    Q_PROPERTY(int rating READ rating WRITE setRating)
    Q_PROPERTY(QDateTime created READ created WRITE setCreated)
    Q_PROPERTY(QDateTime updated READ updated WRITE setUpdated)
    Q_PROPERTY(QList<Sorvane::Icon> icons READ icons WRITE setIcons)
    Q_PROPERTY(QList<QUrl> videos READ videos WRITE setVideos)
    Q_PROPERTY(QStringList tags READ tags WRITE setTags)
    Q_PROPERTY(QMap<QString, QString> attributes READ attributes)
    Q_PROPERTY(QString summary READ summary)
    Q_PROPERTY(QString description READ description)
    Q_PROPERTY(QString changelog READ changelog)
    Q_PROPERTY(QString depend READ depend)
    Q_PROPERTY(QString version READ version)
    Q_PROPERTY(QString author READ author)
    Q_PROPERTY(QString license READ license)
    Q_PROPERTY(QString licenseName READ licenseName)
    Q_PROPERTY(QUrl detailpage READ detailpage)
    Q_PROPERTY(
        QList<Sorvane::DownloadDescription> downloadUrlDescriptions READ downloadUrlDescriptions)
    Q_PROPERTY(QList<Sorvane::HomePageEntry> homePageEntries READ homePageEntries)
    SORVANE_DECLARE_RECORD(Content)

public:
    /// Reads "content" elements. One parser reads one document; the items it reads share the
    /// strings of their attribute keys.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Content>
    {
    public:
        Parser();
        ~Parser() override;
        QStringList xmlElement() const override;
        Content parseXml(QXmlStreamReader &xml) override;

    private:
        std::unique_ptr<Internal::AttributeReader> m_attributes;
    };

    /// The provider's id of the item.
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The item's title.
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
    /// How often the item was downloaded.
    ///@{
    int downloads() const;
    void setDownloads(int downloads);
    ///@}
    /// The number of comments on the item.
    ///@{
    int numberOfComments() const;
    void setNumberOfComments(int numberOfComments);
    ///@}
    /// The score as the provider reports it.
    ///@{
    int rating() const;
    void setRating(int rating);
    ///@}
    /// When the item was published: with the provider's offset when it sent one, local time
    /// otherwise.
    ///@{
    QDateTime created() const;
    void setCreated(const QDateTime &created);
    ///@}
    /// When the item was last changed; read as created() when the provider gives no change.
    ///@{
    QDateTime updated() const;
    void setUpdated(const QDateTime &updated);
    ///@}
    /// The item's icons, one per "icon" element.
    ///@{
    QList<Icon> icons() const;
    void setIcons(QList<Icon> icons);
    ///@}
    /// The item's video links, one per "video" element.
    ///@{
    QList<QUrl> videos() const;
    void setVideos(QList<QUrl> videos);
    ///@}
    /// The item's tags, split at commas; empty parts are kept.
    ///@{
    QList<QString> tags() const;
    void setTags(const QList<QString> &tags);
    ///@}

    /// Sets the attribute, replacing an earlier value of the key.
    void addAttribute(const QString &key, const QString &value);
    /// The attribute's value, or a null string when the item has none of that key.
    QString attribute(const QString &key) const;
    /// All attributes in key order. Built on each call: use attribute() for single keys.
    QMap<QString, QString> attributes() const;

    /// The "summary" attribute.
    QString summary() const;
    /// The "description" attribute.
    QString description() const;
    /// The "changelog" attribute.
    QString changelog() const;
    /// What the item needs, the "depend" attribute.
    QString depend() const;
    /// The "version" attribute.
    QString version() const;
    /// The id of the person who published the item.
    QString author() const;
    /// The number of the item's License, as text.
    QString license() const;
    /// The license's name, the "license" attribute.
    QString licenseName() const;
    /// The item's web page, read in tolerant mode.
    QUrl detailpage() const;
    /// The preview picture of that number ("1" for the first).
    QString previewPicture(const QString &number) const;
    /// The small preview picture of that number.
    QString smallPreviewPicture(const QString &number) const;

    /// The download of that number, built even when the item has none of its attributes.
    DownloadDescription downloadUrlDescription(int number) const;
    /// Every download that has a name, in the order of the attribute keys (1, 10, 2).
    QList<DownloadDescription> downloadUrlDescriptions() const;
    /// The home page of that number; the first falls back to the unnumbered pair.
    HomePageEntry homePageEntry(int number) const;
    /// Every numbered home page that has a type, in the order of the attribute keys.
    QList<HomePageEntry> homePageEntries() const;

    /// True when the item has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Content)
Q_DECLARE_METATYPE(Sorvane::Content)

#endif
