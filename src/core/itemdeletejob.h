#ifndef SORVANE_ITEMDELETEJOB_H
#define SORVANE_ITEMDELETEJOB_H

#include "parser.h"
#include "deletejob.h"

namespace Sorvane {

/// A DELETE whose answer is one record of type T.
template<class T>
class ItemDeleteJob : public DeleteJob
{
public:
    ItemDeleteJob(PlatformDependent *internals, const QNetworkRequest &request)
        : DeleteJob(internals, request)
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
