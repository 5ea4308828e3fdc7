/*
 * Gives Icon its accessors; IconPrivate::Url converts to and from QUrl, so callers handle plain
 * QUrl values.
 */
#include "icon.h"
#include "icon_p.h"
#include "record_p.h"

namespace Sorvane {

SORVANE_DEFINE_RECORD(Icon)

SORVANE_RECORD_FIELD(Icon, QUrl, url, setUrl)
SORVANE_RECORD_FIELD(Icon, uint, width, setWidth)
SORVANE_RECORD_FIELD(Icon, uint, height, setHeight)

} // namespace Sorvane
