#ifndef SORVANE_BUILDSERVICE_H
#define SORVANE_BUILDSERVICE_H

#include "parser.h"
#include "sorvane_global.h"
#include "target.h"

#include <QList>
#include <QString>

namespace Sorvane {

class BuildServicePrivate;

/// A build service of the provider and the targets it builds for.
class SORVANE_EXPORT BuildService
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString url READ url WRITE setUrl)
    Q_PROPERTY(QList<Sorvane::Target> targets READ targets)
    SORVANE_DECLARE_RECORD(BuildService)

public:
    /// Reads "buildservice" elements, and "user" elements that carry one.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<BuildService>
    {
    public:
        QStringList xmlElement() const override;
        BuildService parseXml(QXmlStreamReader &xml) override;
    };

    /// The provider's id of the build service, as a build job names it.
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The build service's name.
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
    /// The page where a user registers with the build service ("registrationurl"), as the
    /// server wrote it.
    ///@{
    QString url() const;
    void setUrl(const QString &url);
    ///@}
    /// The supported targets, in the order the server listed them; addTarget() appends one.
    ///@{
    QList<Target> targets() const;
    void addTarget(const Target &target);
    ///@}

    /// True when the build service has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::BuildService)
Q_DECLARE_METATYPE(Sorvane::BuildService)

#endif
