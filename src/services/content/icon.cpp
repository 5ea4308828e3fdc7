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

QUrl Icon::url() const { return d->url; }
void Icon::setUrl(const QUrl &url) { d->url = url; }
uint Icon::width() const { return d->width; }
void Icon::setWidth(uint width) { d->width = width; }
uint Icon::height() const { return d->height; }
void Icon::setHeight(uint height) { d->height = height; }

} // namespace Sorvane
