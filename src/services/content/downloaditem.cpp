#include "downloaditem.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class DownloadItemPrivate : public QSharedData
{
public:
    QUrl url;
    QString mimeType;
    QString packageName;
    QString packageRepository;
    QString gpgFingerprint;
    QString gpgSignature;
    DownloadDescription::Type type = DownloadDescription::DownloadWay0;

    SORVANE_RECORD_FIELDS(url, mimeType, packageName, packageRepository, gpgFingerprint,
                          gpgSignature, type)
};

SORVANE_DEFINE_RECORD(DownloadItem)

QUrl DownloadItem::url() const { return d->url; }
void DownloadItem::setUrl(const QUrl &url) { d->url = url; }
QString DownloadItem::mimeType() const { return d->mimeType; }
void DownloadItem::setMimeType(const QString &mimeType) { d->mimeType = mimeType; }
QString DownloadItem::packageName() const { return d->packageName; }
void DownloadItem::setPackageName(const QString &packageName) { d->packageName = packageName; }
QString DownloadItem::packageRepository() const { return d->packageRepository; }
void DownloadItem::setPackageRepository(const QString &packageRepository)
{
    d->packageRepository = packageRepository;
}
QString DownloadItem::gpgFingerprint() const { return d->gpgFingerprint; }
void DownloadItem::setGpgFingerprint(const QString &gpgFingerprint)
{
    d->gpgFingerprint = gpgFingerprint;
}
QString DownloadItem::gpgSignature() const { return d->gpgSignature; }
void DownloadItem::setGpgSignature(const QString &gpgSignature) { d->gpgSignature = gpgSignature; }
DownloadDescription::Type DownloadItem::type() { return d->type; }
void DownloadItem::setType(DownloadDescription::Type type) { d->type = type; }

QStringList DownloadItem::Parser::xmlElement() const { return {QStringLiteral("content")}; }

DownloadItem DownloadItem::Parser::parseXml(QXmlStreamReader &xml)
{
    DownloadItem item;
    // Stops at the item's own end tag, so that a "meta" section after the data is still read.
    Xml::readRecord(xml, u"content", [&](QStringView name) {
        if (name == u"downloadlink") {
            item.setUrl(Xml::readUrl(xml));
        } else if (name == u"mimetype") {
            item.setMimeType(xml.readElementText());
        } else if (name == u"packagename") {
            item.setPackageName(xml.readElementText());
        } else if (name == u"packagerepository") {
            item.setPackageRepository(xml.readElementText());
        } else if (name == u"gpgfingerprint") {
            item.setGpgFingerprint(xml.readElementText());
        } else if (name == u"gpgsignature") {
            item.setGpgSignature(xml.readElementText());
        } else if (name == u"downloadway") {
            item.setType(DownloadDescription::Type(Xml::readInt(xml)));
        }
    });
    return item;
}

} // namespace Sorvane
