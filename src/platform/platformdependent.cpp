/*
 * Gives the three interface revisions their out-of-line destructors, and a default
 * setNetworkAccessManager() that ignores the manager for platforms that do not override it.
 */
#include "platformdependent.h"
#include "platformdependent_v2.h"
#include "platformdependent_v3.h"

namespace Sorvane {

PlatformDependent::~PlatformDependent() = default;

void PlatformDependent::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    Q_UNUSED(manager)
}

PlatformDependentV2::~PlatformDependentV2() = default;

PlatformDependentV3::PlatformDependentV3(QObject *parent) : QObject(parent) {}

PlatformDependentV3::~PlatformDependentV3() = default;

} // namespace Sorvane
