#include "homepageentry.h"
#include "record_p.h"

namespace Sorvane {

class HomePageEntryPrivate : public QSharedData
{
public:
    QString type;
    QUrl url;

    SORVANE_RECORD_FIELDS(type, url)
};

SORVANE_DEFINE_RECORD(HomePageEntry)

QString HomePageEntry::type() const { return d->type; }
void HomePageEntry::setType(const QString &type) { d->type = type; }
QUrl HomePageEntry::url() const { return d->url; }
void HomePageEntry::setUrl(const QUrl &url) { d->url = url; }

} // namespace Sorvane
