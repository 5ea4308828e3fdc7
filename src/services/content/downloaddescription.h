#ifndef SORVANE_DOWNLOADDESCRIPTION_H
#define SORVANE_DOWNLOADDESCRIPTION_H

#include "sorvane_global.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace Sorvane {

class DownloadDescriptionPrivate;

/// One download of a content item. The provider sends it as flat elements numbered after the
/// download ("downloadname1", "downloadlink1", ...); Content gathers them into this record.
class SORVANE_EXPORT DownloadDescription
{
    Q_GADGET
    Q_PROPERTY(int id READ id WRITE setId)
    Q_PROPERTY(Sorvane::DownloadDescription::Type type READ type WRITE setType)
    Q_PROPERTY(bool hasPrice READ hasPrice WRITE setHasPrice)
    Q_PROPERTY(QString category READ category WRITE setCategory)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString link READ link WRITE setLink)
    Q_PROPERTY(QString distributionType READ distributionType WRITE setDistributionType)
    Q_PROPERTY(QString priceReason READ priceReason WRITE setPriceReason)
    Q_PROPERTY(QString priceAmount READ priceAmount WRITE setPriceAmount)
    Q_PROPERTY(QString gpgFingerprint READ gpgFingerprint WRITE setGpgFingerprint)
    Q_PROPERTY(QString gpgSignature READ gpgSignature WRITE setGpgSignature)
    Q_PROPERTY(QString packageName READ packageName WRITE setPackageName)
    Q_PROPERTY(QString repository READ repository WRITE setRepository)
    Q_PROPERTY(uint size READ size WRITE setSize)
    Q_PROPERTY(QStringList tags READ tags WRITE setTags)
    SORVANE_DECLARE_RECORD(DownloadDescription)

public:
    /// How the download is offered, as the provider's "downloadway". The type is int-sized, so
    /// that any number a provider sends is a value of it.
    enum Type : int {
        DownloadWay0 = 0, ///< "downloadway" 0
        DownloadWay1 = 1, ///< "downloadway" 1, what an item gives when it names no known way
        DownloadWay2 = 2  ///< "downloadway" 2
    };
    Q_ENUM(Type)

    /// The number of the download within its item: the N its attribute keys end in.
    ///@{
    int id() const;
    void setId(int id);
    ///@}
    /// How the download is offered ("downloadway" N); DownloadWay1 when the item gives no way
    /// or one not listed here.
    ///@{
    Type type() const;
    void setType(Type type);
    ///@}
    /// True when the download must be bought ("downloadbuy" N is "1").
    ///@{
    bool hasPrice() const;
    void setHasPrice(bool hasPrice);
    ///@}
    /// Free text; never filled from an item.
    ///@{
    QString category() const;
    void setCategory(const QString &category);
    ///@}
    /// The file's name ("downloadname" N).
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
    /// Where the file can be fetched ("downloadlink" N).
    ///@{
    QString link() const;
    void setLink(const QString &link);
    ///@}
    /// What the download is built for, as the provider names it ("downloadtype" N).
    ///@{
    QString distributionType() const;
    void setDistributionType(const QString &distributionType);
    ///@}
    /// Why the download must be bought.
    ///@{
    QString priceReason() const;
    void setPriceReason(const QString &priceReason);
    ///@}
    /// The price, as the provider writes it.
    ///@{
    QString priceAmount() const;
    void setPriceAmount(const QString &priceAmount);
    ///@}
    /// The fingerprint of the key that signed the file.
    ///@{
    QString gpgFingerprint() const;
    void setGpgFingerprint(const QString &gpgFingerprint);
    ///@}
    /// The file's signature.
    ///@{
    QString gpgSignature() const;
    void setGpgSignature(const QString &gpgSignature);
    ///@}
    /// The name of the package that holds the download.
    ///@{
    QString packageName() const;
    void setPackageName(const QString &packageName);
    ///@}
    /// The repository of that package.
    ///@{
    QString repository() const;
    void setRepository(const QString &repository);
    ///@}
    /// The file's size as the provider gives it; 0 when it gives none.
    ///@{
    uint size() const;
    void setSize(uint size);
    ///@}
    /// The download's tags, split at commas with empty parts kept.
    ///@{
    QList<QString> tags() const;
    void setTags(const QList<QString> &tags);
    ///@}
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::DownloadDescription)
Q_DECLARE_METATYPE(Sorvane::DownloadDescription)

#endif
