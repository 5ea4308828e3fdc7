#ifndef SORVANE_ITEMPOSTJOB_H
#define SORVANE_ITEMPOSTJOB_H

#include "parser.h"
#include "postjob.h"

namespace Sorvane {

/// A POST whose answer is one record of type T.
template<class T>
class ItemPostJob : public PostJob
{
public:
    ItemPostJob(PlatformDependent *internals, const QNetworkRequest &request, QIODevice *data)
        : PostJob(internals, request, data)
    {
    }
    ItemPostJob(PlatformDependent *internals, const QNetworkRequest &request,
                const QMap<QString, QString> &parameters)
        : PostJob(internals, request, parameters)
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
