// The UTC timestamp reader on any text, and the use of what it returns.

#include "fuzzsupport.h"
#include "timestamp_p.h"

#include <QDateTime>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Sorvane::Fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QDateTime read = Sorvane::readUtcTimestamp(Sorvane::Fuzz::text(data, size));
    Sorvane::Fuzz::debugOutput(read);
    Sorvane::Fuzz::debugOutput(read.toUTC().toString(Qt::ISODate));
    Sorvane::Fuzz::debugOutput(read.toMSecsSinceEpoch());
    return 0;
}
