/*
 * Holds the data behind DownloadDescription and defines its accessors. There is no parser here:
 * the values come in through the setters, one per member, and start from the defaults below. Each
 * member appears three times, as a declaration, in the field list and in an accessor line, so a
 * new one has to be added in all three places.
 */
#include "downloaddescription.h"
#include "record_p.h"

namespace Sorvane {

class DownloadDescriptionPrivate : public QSharedData
{
public:
    int id = 0;
    // Has an explicit default because an enum member without one would be indeterminate in a new
    // record; the same goes for the other plain numbers and the flag.
    DownloadDescription::Type type = DownloadDescription::DownloadWay0;
    bool hasPrice = false;
    QString category;
    QString name;
    QString link;
    QString distributionType;
    QString priceReason;
    QString priceAmount;
    QString gpgFingerprint;
    QString gpgSignature;
    QString packageName;
    QString repository;
    // Unsigned, with 0 until a size is set, so an unknown size and an empty file look the same.
    uint size = 0;
    QList<QString> tags;

    SORVANE_RECORD_FIELDS(id, type, hasPrice, category, name, link, distributionType, priceReason,
                          priceAmount, gpgFingerprint, gpgSignature, packageName, repository, size,
                          tags)
};

SORVANE_DEFINE_RECORD(DownloadDescription)

SORVANE_RECORD_FIELD(DownloadDescription, int, id, setId)
SORVANE_RECORD_FIELD(DownloadDescription, DownloadDescription::Type, type, setType)
SORVANE_RECORD_FIELD(DownloadDescription, bool, hasPrice, setHasPrice)
SORVANE_RECORD_FIELD(DownloadDescription, QString, category, setCategory)
SORVANE_RECORD_FIELD(DownloadDescription, QString, name, setName)
SORVANE_RECORD_FIELD(DownloadDescription, QString, link, setLink)
SORVANE_RECORD_FIELD(DownloadDescription, QString, distributionType, setDistributionType)
SORVANE_RECORD_FIELD(DownloadDescription, QString, priceReason, setPriceReason)
SORVANE_RECORD_FIELD(DownloadDescription, QString, priceAmount, setPriceAmount)
SORVANE_RECORD_FIELD(DownloadDescription, QString, gpgFingerprint, setGpgFingerprint)
SORVANE_RECORD_FIELD(DownloadDescription, QString, gpgSignature, setGpgSignature)
SORVANE_RECORD_FIELD(DownloadDescription, QString, packageName, setPackageName)
SORVANE_RECORD_FIELD(DownloadDescription, QString, repository, setRepository)
SORVANE_RECORD_FIELD(DownloadDescription, uint, size, setSize)
SORVANE_RECORD_FIELD(DownloadDescription, QList<QString>, tags, setTags)

} // namespace Sorvane
