#ifndef SORVANE_ITEMPOSTJOB_H
#define SORVANE_ITEMPOSTJOB_H

#include "itemresultjob.h"
#include "postjob.h"

namespace Sorvane {

/// A POST whose answer is one record of type T.
template<class T> class ItemPostJob : public Internal::ItemResultJob<T, PostJob>
{
public:
    /// The device is the body; it belongs to the caller and must outlive the job.
    ItemPostJob(PlatformDependent *internals, const QNetworkRequest &request, QIODevice *data)
        : Internal::ItemResultJob<T, PostJob>(internals, request, data)
    {}
    /// The body is the form encoding of the fields, in key order.
    ItemPostJob(PlatformDependent *internals, const QNetworkRequest &request,
                const QMap<QString, QString> &parameters)
        : Internal::ItemResultJob<T, PostJob>(internals, request, parameters)
    {}
};

} // namespace Sorvane

#endif
