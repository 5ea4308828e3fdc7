/*
 * Keeps a home page's type name and address in a shared private record, whose accessors the record
 * macros supply.
 */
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

SORVANE_RECORD_FIELD(HomePageEntry, QString, type, setType)
SORVANE_RECORD_FIELD(HomePageEntry, QUrl, url, setUrl)

} // namespace Sorvane
