#include "downloaddescription.h"
#include "record_p.h"

namespace Sorvane {

class DownloadDescriptionPrivate : public QSharedData
{
public:
    int id = 0;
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
    uint size = 0;
    QList<QString> tags;

    SORVANE_RECORD_FIELDS(id, type, hasPrice, category, name, link, distributionType, priceReason,
                          priceAmount, gpgFingerprint, gpgSignature, packageName, repository, size,
                          tags)
};

SORVANE_DEFINE_RECORD(DownloadDescription)

int DownloadDescription::id() const { return d->id; }
void DownloadDescription::setId(int id) { d->id = id; }
DownloadDescription::Type DownloadDescription::type() const { return d->type; }
void DownloadDescription::setType(Type type) { d->type = type; }
bool DownloadDescription::hasPrice() const { return d->hasPrice; }
void DownloadDescription::setHasPrice(bool hasPrice) { d->hasPrice = hasPrice; }
QString DownloadDescription::category() const { return d->category; }
void DownloadDescription::setCategory(const QString &category) { d->category = category; }
QString DownloadDescription::name() const { return d->name; }
void DownloadDescription::setName(const QString &name) { d->name = name; }
QString DownloadDescription::link() const { return d->link; }
void DownloadDescription::setLink(const QString &link) { d->link = link; }
QString DownloadDescription::distributionType() const { return d->distributionType; }
void DownloadDescription::setDistributionType(const QString &distributionType)
{
    d->distributionType = distributionType;
}
QString DownloadDescription::priceReason() const { return d->priceReason; }
void DownloadDescription::setPriceReason(const QString &priceReason)
{
    d->priceReason = priceReason;
}
QString DownloadDescription::priceAmount() const { return d->priceAmount; }
void DownloadDescription::setPriceAmount(const QString &priceAmount)
{
    d->priceAmount = priceAmount;
}
QString DownloadDescription::gpgFingerprint() const { return d->gpgFingerprint; }
void DownloadDescription::setGpgFingerprint(const QString &gpgFingerprint)
{
    d->gpgFingerprint = gpgFingerprint;
}
QString DownloadDescription::gpgSignature() const { return d->gpgSignature; }
void DownloadDescription::setGpgSignature(const QString &gpgSignature)
{
    d->gpgSignature = gpgSignature;
}
QString DownloadDescription::packageName() const { return d->packageName; }
void DownloadDescription::setPackageName(const QString &packageName)
{
    d->packageName = packageName;
}
QString DownloadDescription::repository() const { return d->repository; }
void DownloadDescription::setRepository(const QString &repository) { d->repository = repository; }
uint DownloadDescription::size() const { return d->size; }
void DownloadDescription::setSize(uint size) { d->size = size; }
QList<QString> DownloadDescription::tags() const { return d->tags; }
void DownloadDescription::setTags(const QList<QString> &tags) { d->tags = tags; }

} // namespace Sorvane
