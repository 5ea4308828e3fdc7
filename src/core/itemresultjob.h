#ifndef SORVANE_ITEMRESULTJOB_H
#define SORVANE_ITEMRESULTJOB_H

#include "parser.h"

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
    using Base::Base;

    void parse(const QString &xml) override
    {
        Metadata metadata;
        m_result = parseItem<T>(xml, metadata);
        this->setMetadata(metadata);
    }
    void readAnswer(QByteArray &&body) override
    {
        Metadata metadata;
        m_result = AnswerReading::item<T>(std::move(body), metadata);
        this->setMetadata(metadata);
    }

private:
    T m_result;
};

} // namespace Internal

} // namespace Sorvane

#endif
