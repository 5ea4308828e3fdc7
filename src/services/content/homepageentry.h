#ifndef SORVANE_HOMEPAGEENTRY_H
#define SORVANE_HOMEPAGEENTRY_H

#include "sorvane_global.h"

#include <QMetaType>
#include <QString>
#include <QUrl>

namespace Sorvane {

class HomePageEntryPrivate;

/// One home page of a content item: the provider sends each as a numbered pair of "homepagetype"
/// and "homepage" elements.
class SORVANE_EXPORT HomePageEntry
{
    Q_GADGET
    Q_PROPERTY(QString type READ type WRITE setType)
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    SORVANE_DECLARE_RECORD(HomePageEntry)

public:
    /// The kind of page ("homepagetype" N), as the name of a HomePageType.
    ///@{
    QString type() const;
    void setType(const QString &type);
    ///@}
    /// The page's address ("homepage" N).
    ///@{
    QUrl url() const;
    void setUrl(const QUrl &url);
    ///@}
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::HomePageEntry)
Q_DECLARE_METATYPE(Sorvane::HomePageEntry)

#endif
