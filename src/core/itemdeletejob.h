#ifndef SORVANE_ITEMDELETEJOB_H
#define SORVANE_ITEMDELETEJOB_H

#include "deletejob.h"
#include "itemresultjob.h"

namespace Sorvane {

/// A DELETE whose answer is one record of type T.
template<class T> class ItemDeleteJob : public Internal::ItemResultJob<T, DeleteJob>
{
public:
    /// A DELETE of the request whose answer may hold one T.
    ItemDeleteJob(PlatformDependent *internals, const QNetworkRequest &request)
        : Internal::ItemResultJob<T, DeleteJob>(internals, request)
    {}
};

} // namespace Sorvane

#endif
