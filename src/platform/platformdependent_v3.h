#ifndef SORVANE_PLATFORMDEPENDENT_V3_H
#define SORVANE_PLATFORMDEPENDENT_V3_H

#include "platformdependent_v2.h"

#include <QObject>

namespace Sorvane {

/// The platform layer, third revision: an object that may need time before it can serve
/// requests. Jobs and the provider manager wait for readyChanged() while isReady() is false.
class SORVANE_EXPORT PlatformDependentV3 : public QObject, public PlatformDependentV2
{
    Q_OBJECT
    Q_INTERFACES(Sorvane::PlatformDependentV2)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)

public:
    /// Constructs the QObject part with the given parent.
    explicit PlatformDependentV3(QObject *parent = nullptr);
    ~PlatformDependentV3() override;

    /// Whether the platform can serve requests now.
    virtual bool isReady() = 0;

Q_SIGNALS:
    /// Emitted when isReady() may have changed.
    void readyChanged();
};

} // namespace Sorvane

#endif
