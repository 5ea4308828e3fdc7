#include "icon.h"
#include "record_p.h"

namespace Sorvane {

class IconPrivate : public QSharedData
{
public:
    QUrl url;
    uint width = 0;
    uint height = 0;

    SORVANE_RECORD_FIELDS(url, width, height)
};

SORVANE_DEFINE_RECORD(Icon)

SORVANE_RECORD_FIELD(Icon, QUrl, url, setUrl)
SORVANE_RECORD_FIELD(Icon, uint, width, setWidth)
SORVANE_RECORD_FIELD(Icon, uint, height, setHeight)

} // namespace Sorvane
