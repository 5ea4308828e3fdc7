// The envelope and meta reading of the answer to a write (PostJob), which reads no records.

#include "fuzzsupport.h"
#include <Sorvane/postjob.h>

#include <QNetworkRequest>

namespace {

class AnswerReader : public Sorvane::PostJob
{
public:
    AnswerReader() : PostJob(nullptr, QNetworkRequest(), QByteArray()) {}
    using PostJob::parse;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Sorvane::Fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static auto *const reader = new AnswerReader;
    reader->parse(Sorvane::Fuzz::text(data, size));
    Sorvane::Fuzz::debugOutput(reader->metadata());
    return 0;
}
