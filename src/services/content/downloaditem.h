#ifndef SORVANE_DOWNLOADITEM_H
#define SORVANE_DOWNLOADITEM_H

#include "downloaddescription.h"
#include "parser.h"
#include "sorvane_global.h"

#include <QMetaType>
#include <QString>
#include <QUrl>

namespace Sorvane {

class DownloadItemPrivate;

/// Where one download of a content item can be fetched, as the provider answers a download-link
/// request.
class SORVANE_EXPORT DownloadItem
{
    Q_GADGET
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    Q_PROPERTY(QString mimeType READ mimeType WRITE setMimeType)
    Q_PROPERTY(QString packageName READ packageName WRITE setPackageName)
    Q_PROPERTY(QString packageRepository READ packageRepository WRITE setPackageRepository)
    Q_PROPERTY(QString gpgFingerprint READ gpgFingerprint WRITE setGpgFingerprint)
    Q_PROPERTY(QString gpgSignature READ gpgSignature WRITE setGpgSignature)
    Q_PROPERTY(Sorvane::DownloadDescription::Type type READ type WRITE setType)
    SORVANE_DECLARE_RECORD(DownloadItem)

public:
    /// Reads "content" elements of a download-link answer.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<DownloadItem>
    {
    public:
        QStringList xmlElement() const override;
        DownloadItem parseXml(QXmlStreamReader &xml) override;
    };

    /// Where the file can be fetched.
    ///@{
    QUrl url() const;
    void setUrl(const QUrl &url);
    ///@}
    /// The file's MIME type.
    ///@{
    QString mimeType() const;
    void setMimeType(const QString &mimeType);
    ///@}
    /// The name of the package that holds the download.
    ///@{
    QString packageName() const;
    void setPackageName(const QString &packageName);
    ///@}
    /// The repository of that package.
    ///@{
    QString packageRepository() const;
    void setPackageRepository(const QString &packageRepository);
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
    /// The provider's "downloadway", taken as it is.
    ///@{
    DownloadDescription::Type type() const;
    void setType(DownloadDescription::Type type);
    ///@}
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::DownloadItem)
Q_DECLARE_METATYPE(Sorvane::DownloadItem)

#endif
