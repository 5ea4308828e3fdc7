#ifndef SORVANE_ITEMPUTJOB_H
#define SORVANE_ITEMPUTJOB_H

#include "itemresultjob.h"
#include "putjob.h"

namespace Sorvane {

/// A PUT whose answer is one record of type T.
template<class T> class ItemPutJob : public Internal::ItemResultJob<T, PutJob>
{
public:
    /// The device is the body; it belongs to the caller and must outlive the job.
    ItemPutJob(PlatformDependent *internals, const QNetworkRequest &request, QIODevice *data)
        : Internal::ItemResultJob<T, PutJob>(internals, request, data)
    {}
    /// The body is the form encoding of the fields, in key order.
    ItemPutJob(PlatformDependent *internals, const QNetworkRequest &request,
               const QMap<QString, QString> &parameters)
        : Internal::ItemResultJob<T, PutJob>(internals, request, parameters)
    {}
};

} // namespace Sorvane

#endif
