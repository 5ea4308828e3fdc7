#ifndef SORVANE_ICON_H
#define SORVANE_ICON_H

#include "sorvane_global.h"

#include <QMetaType>
#include <QUrl>

namespace Sorvane {

class IconPrivate;

/// One icon of a content item, with the size the provider gives for it.
class SORVANE_EXPORT Icon
{
    Q_GADGET
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    Q_PROPERTY(uint width READ width WRITE setWidth)
    Q_PROPERTY(uint height READ height WRITE setHeight)
    SORVANE_DECLARE_RECORD(Icon)

public:
    /// Where the icon can be fetched.
    ///@{
    QUrl url() const;
    void setUrl(const QUrl &url);
    ///@}
    /// In pixels; 0 when the provider gives none.
    ///@{
    uint width() const;
    void setWidth(uint width);
    ///@}
    /// In pixels; 0 when the provider gives none.
    ///@{
    uint height() const;
    void setHeight(uint height);
    ///@}

private:
    friend class IconPrivate;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Icon)
Q_DECLARE_METATYPE(Sorvane::Icon)

#endif
