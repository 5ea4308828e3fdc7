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

SORVANE_RECORD_FIELD(DownloadItem, QUrl, url, setUrl)
SORVANE_RECORD_FIELD(DownloadItem, QString, mimeType, setMimeType)
SORVANE_RECORD_FIELD(DownloadItem, QString, packageName, setPackageName)
SORVANE_RECORD_FIELD(DownloadItem, QString, packageRepository, setPackageRepository)
SORVANE_RECORD_FIELD(DownloadItem, QString, gpgFingerprint, setGpgFingerprint)
SORVANE_RECORD_FIELD(DownloadItem, QString, gpgSignature, setGpgSignature)
SORVANE_RECORD_FIELD(DownloadItem, DownloadDescription::Type, type, setType)

namespace {

// The provider's number, taken as it is: the type is int-sized.
void readWay(const Xml::Element &element, DownloadItemPrivate &record)
{
    record.type = DownloadDescription::Type(element.text().toInt());
}

} // namespace

QStringList DownloadItem::Parser::xmlElement() const { return {QStringLiteral("content")}; }

DownloadItem DownloadItem::Parser::parseXml(QXmlStreamReader &xml)
{
    static const Xml::FieldTable<DownloadItemPrivate> fields = {
        Xml::field<&DownloadItemPrivate::url>("downloadlink"),
        Xml::field<&DownloadItemPrivate::mimeType>("mimetype"),
        Xml::field<&DownloadItemPrivate::packageName>("packagename"),
        Xml::field<&DownloadItemPrivate::packageRepository>("packagerepository"),
        Xml::field<&DownloadItemPrivate::gpgFingerprint>("gpgfingerprint"),
        Xml::field<&DownloadItemPrivate::gpgSignature>("gpgsignature"),
        Xml::textHook<DownloadItemPrivate>("downloadway", &readWay),
    };
    DownloadItem item;
    // Stops at the item's own end tag, so that a "meta" section after the data is still read.
    Xml::readFields(xml, u"content", *item.d, fields);
    return item;
}

} // namespace Sorvane
