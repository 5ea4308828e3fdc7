/*
 * Combines PutJob's sending with ItemResultJob's reading of one record, adding nothing but
 * constructors.
 */
#ifndef SORVANE_ITEMPUTJOB_H
#define SORVANE_ITEMPUTJOB_H

#include "itemresultjob.h"
#include "putjob.h"

namespace Sorvane {

/// A PUT whose answer is one record of type T.
template<class T> class ItemPutJob : public Internal::ItemResultJob<T, PutJob>
{
public:
    ItemPutJob(PlatformDependent *internals, const QNetworkRequest &request, QIODevice *data)
        : Internal::ItemResultJob<T, PutJob>(internals, request, data)
    {}
    // The map travels by reference through ItemResultJob's forwarding constructor to PutJob, with
    // no copy made on the way.
    ItemPutJob(PlatformDependent *internals, const QNetworkRequest &request,
               const QMap<QString, QString> &parameters)
        : Internal::ItemResultJob<T, PutJob>(internals, request, parameters)
    {}
};

} // namespace Sorvane

#endif
