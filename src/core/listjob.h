#ifndef SORVANE_LISTJOB_H
#define SORVANE_LISTJOB_H

#include "getjob.h"
#include "parser.h"

#include <QList>

namespace Sorvane {

namespace Internal {
SORVANE_EXPORT void traceListJob(const QNetworkRequest &request);

} // namespace Internal

/// A GET whose answer is a list of records of type T.
template<class T> class ListJob : public GetJob
{
public:
    /// A GET of the request whose answer holds a list of T.
    ListJob(PlatformDependent *internals, const QNetworkRequest &request)
        : GetJob(internals, request)
    {
        Internal::traceListJob(request);
        setAnswerReader([](BaseJob *job, QByteArray &&body) {
            static_cast<ListJob *>(job)->readBytes(std::move(body));
        });
    }

    /// The records of the answer's "data" section, in document order.
    QList<T> itemList() const { return m_itemList; }

protected:
    void parse(const QString &xml) override
    {
        typename T::Parser parser;
        m_itemList = parser.parseList(xml);
        setMetadata(parser.metadata());
    }

private:
    void readBytes(QByteArray &&body)
    {
        auto [items, metadata] = Internal::AnswerReading::list<T>(std::move(body));
        m_itemList = std::move(items);
        setMetadata(metadata);
    }

    QList<T> m_itemList;
};

} // namespace Sorvane

#endif
