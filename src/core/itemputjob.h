#ifndef SORVANE_ITEMPUTJOB_H
#define SORVANE_ITEMPUTJOB_H

#include "parser.h"
#include "putjob.h"

namespace Sorvane {

/// A PUT whose answer is one record of type T.
template<class T>
class ItemPutJob : public PutJob
{
public:
    ItemPutJob(PlatformDependent *internals, const QNetworkRequest &request, QIODevice *data)
        : PutJob(internals, request, data)
    {
    }
    ItemPutJob(PlatformDependent *internals, const QNetworkRequest &request,
               const QMap<QString, QString> &parameters)
        : PutJob(internals, request, parameters)
    {
    }

    /// The record of the answer.
    T result() const { return m_result; }

protected:
    void parse(const QString &xml) override
    {
        Metadata metadata;
        m_result = Internal::parseItem<T>(xml, metadata);
        setMetadata(metadata);
    }

private:
    T m_result;
};

} // namespace Sorvane

#endif
