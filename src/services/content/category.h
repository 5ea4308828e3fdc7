#ifndef SORVANE_CATEGORY_H
#define SORVANE_CATEGORY_H

#include "parser.h"
#include "sorvane_global.h"

#include <QMetaType>
#include <QString>

namespace Sorvane {

class CategoryPrivate;

/// A category of a provider's content catalogue.
class SORVANE_EXPORT Category
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName)
    SORVANE_DECLARE_RECORD(Category)

public:
    /// Reads "category" elements.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Category>
    {
    public:
        QStringList xmlElement() const override;
        Category parseXml(QXmlStreamReader &xml) override;
    };

    /// The provider's id of the category, used in searches.
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The provider's internal name.
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
    /// The name to show to users.
    ///@{
    QString displayName() const;
    void setDisplayName(const QString &displayName);
    ///@}

    /// True when the category has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Category)
Q_DECLARE_METATYPE(Sorvane::Category)

#endif
