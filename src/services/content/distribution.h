#ifndef SORVANE_DISTRIBUTION_H
#define SORVANE_DISTRIBUTION_H

#include "parser.h"
#include "sorvane_global.h"

#include <QMetaType>
#include <QString>

namespace Sorvane {

class DistributionPrivate;

/// A distribution that content is built for.
class SORVANE_EXPORT Distribution
{
    Q_GADGET
    Q_PROPERTY(uint id READ id WRITE setId)
    Q_PROPERTY(QString name READ name WRITE setName)
    SORVANE_DECLARE_RECORD(Distribution)

public:
    /// Reads "distribution" elements.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Distribution>
    {
    public:
        QStringList xmlElement() const override;
        Distribution parseXml(QXmlStreamReader &xml) override;
    };

    /// The provider's number; all bits set until one is read.
    ///@{
    uint id() const;
    void setId(uint id);
    ///@}
    /// The distribution's name.
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Distribution)
Q_DECLARE_METATYPE(Sorvane::Distribution)

#endif
