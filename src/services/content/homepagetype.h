#ifndef SORVANE_HOMEPAGETYPE_H
#define SORVANE_HOMEPAGETYPE_H

#include "parser.h"
#include "sorvane_global.h"

#include <QMetaType>
#include <QString>

namespace Sorvane {

class HomePageTypePrivate;

/// A kind of home page that content items link to.
class SORVANE_EXPORT HomePageType
{
    Q_GADGET
    Q_PROPERTY(uint id READ id WRITE setId)
    Q_PROPERTY(QString name READ name WRITE setName)
    SORVANE_DECLARE_RECORD(HomePageType)

public:
    /// Reads "homepagetype" elements.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<HomePageType>
    {
    public:
        QStringList xmlElement() const override;
        HomePageType parseXml(QXmlStreamReader &xml) override;
    };

    /// The provider's number; all bits set until one is read.
    ///@{
    uint id() const;
    void setId(uint id);
    ///@}
    /// The kind's name, as HomePageEntry::type() gives it.
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::HomePageType)
Q_DECLARE_METATYPE(Sorvane::HomePageType)

#endif
