#ifndef SORVANE_ITEMJOB_H
#define SORVANE_ITEMJOB_H

#include "parser.h"
#include "getjob.h"

namespace Sorvane {

/// A GET whose answer is one record of type T.
template<class T>
class ItemJob : public GetJob
{
public:
    ItemJob(PlatformDependent *internals, const QNetworkRequest &request)
        : GetJob(internals, request)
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
