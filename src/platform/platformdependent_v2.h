#ifndef SORVANE_PLATFORMDEPENDENT_V2_H
#define SORVANE_PLATFORMDEPENDENT_V2_H

#include "platformdependent.h"

namespace Sorvane {

/// The platform layer, second revision: adds DELETE and PUT.
class SORVANE_EXPORT PlatformDependentV2 : public PlatformDependent
{
public:
    ~PlatformDependentV2() override;

    /// Sends a DELETE; a new, unfinished reply of the calling thread.
    virtual QNetworkReply *deleteResource(const QNetworkRequest &request) = 0;
    /// Sends a PUT whose body is read from the device as it goes out.
    virtual QNetworkReply *put(const QNetworkRequest &request, QIODevice *data) = 0;
    /// Sends a PUT with the bytes as its body.
    virtual QNetworkReply *put(const QNetworkRequest &request, const QByteArray &data) = 0;
};

} // namespace Sorvane

// Qt compares this text when casting: plugin and library must agree on it.
Q_DECLARE_INTERFACE(Sorvane::PlatformDependentV2, "PlatformDependentV2")

#endif
