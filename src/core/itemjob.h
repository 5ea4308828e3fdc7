#ifndef SORVANE_ITEMJOB_H
#define SORVANE_ITEMJOB_H

#include "getjob.h"
#include "itemresultjob.h"

namespace Sorvane {

/// A GET whose answer is one record of type T.
template<class T> class ItemJob : public Internal::ItemResultJob<T, GetJob>
{
public:
    /// A GET of the request whose answer holds one T.
    ItemJob(PlatformDependent *internals, const QNetworkRequest &request)
        : Internal::ItemResultJob<T, GetJob>(internals, request)
    {}
};

} // namespace Sorvane

#endif
