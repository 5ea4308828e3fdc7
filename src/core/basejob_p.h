#ifndef SORVANE_BASEJOB_P_H
#define SORVANE_BASEJOB_P_H

#include "metadata.h"

#include <QNetworkReply>
#include <QPointer>

namespace Sorvane {

class PlatformDependent;

class BaseJobPrivate
{
public:
    /// Qt's own bound on the redirections it follows for one request.
    static constexpr int MaxRedirections = 50;

    explicit BaseJobPrivate(PlatformDependent *platform) : platform(platform) {}

    mutable Metadata metadata;
    PlatformDependent *platform;
    QPointer<QNetworkReply> reply;
    int redirections = 0;
    bool aborted = false;
    bool started = false;
    bool sent = false;
};

} // namespace Sorvane

#endif
