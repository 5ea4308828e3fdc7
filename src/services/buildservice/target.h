#ifndef SORVANE_TARGET_H
#define SORVANE_TARGET_H

#include "sorvane_global.h"

#include <QDebug>
#include <QMetaType>
#include <QString>

namespace Sorvane {

/// A platform that a build service builds for, or that a publisher publishes to.
struct SORVANE_EXPORT Target
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)

public:
    /// The build service's identifier of the target; publishers name their targets only.
    QString id;
    /// The target's name.
    QString name;

    /// Equal when both members are.
    friend bool operator==(const Target &a, const Target &b)
    {
        return a.id == b.id && a.name == b.name;
    }
    /// True when a member differs.
    friend bool operator!=(const Target &a, const Target &b) { return !(a == b); }
    /// Writes both members, for logs.
    friend QDebug operator<<(QDebug debug, const Target &target)
    {
        QDebugStateSaver saver(debug);
        debug.nospace() << "Target(id: " << target.id << ", name: " << target.name << ')';
        return debug;
    }
};

} // namespace Sorvane

Q_DECLARE_METATYPE(Sorvane::Target)

#endif
