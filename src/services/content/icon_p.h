#ifndef SORVANE_ICON_P_H
#define SORVANE_ICON_P_H

// The private side of Icon, shared with the content reader that makes icons from an answer.

#include "icon.h"
#include "lazyvalues_p.h"
#include "record_p.h"

#include <QSharedData>
#include <QString>
#include <utility>

namespace Sorvane {

class IconPrivate : public QSharedData
{
public:
    /// A content list holds an icon per item, by the hundred thousand, and few of them are
    /// ever fetched: an address read from an answer is kept as its text.
    Internal::LazyUrl url;
    uint width = 0;
    uint height = 0;

    SORVANE_RECORD_FIELDS(url, width, height)

    /// An icon of the address `text` (read in tolerant mode) and the size.
    static Icon fromText(QString text, uint width, uint height)
    {
        Icon icon;
        IconPrivate &d = *icon.d;
        d.url = Internal::LazyUrl::fromText(std::move(text));
        d.width = width;
        d.height = height;
        return icon;
    }
};

} // namespace Sorvane

#endif
