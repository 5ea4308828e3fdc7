#ifndef SORVANE_ITEMRESULTJOB_H
#define SORVANE_ITEMRESULTJOB_H

#include "basejob.h"
#include "parser.h"

#include <utility>

namespace Sorvane {

namespace Internal {

/// A job of verb Base whose answer is one record of type T: what ItemJob, ItemPostJob, ItemPutJob
/// and ItemDeleteJob share.
template<class T, class Base> class ItemResultJob : public Base
{
public:
    /// The record of the answer.
    T result() const { return m_result; }

protected:
    template<class... Args>
    explicit ItemResultJob(Args &&...args) : Base(std::forward<Args>(args)...)
    {
        this->setAnswerReader([](BaseJob *job, QByteArray &&body) {
            static_cast<ItemResultJob *>(job)->readBytes(std::move(body));
        });
    }

    void parse(const QString &xml) override
    {
        Metadata metadata;
        m_result = parseItem<T>(xml, metadata);
        this->setMetadata(metadata);
    }

private:
    void readBytes(QByteArray &&body)
    {
        auto [result, metadata] = AnswerReading::item<T>(std::move(body));
        m_result = std::move(result);
        this->setMetadata(metadata);
    }

    T m_result;
};

} // namespace Internal

} // namespace Sorvane

#endif
