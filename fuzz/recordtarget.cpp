// One record parser under libFuzzer, through the entry points applications use: the list and
// the item reading of the record's Parser, then the copy, comparison and debug output of what
// was read. fuzz/CMakeLists.txt builds it once per record (SORVANE_FUZZ_RECORD, _HEADER).

#include "fuzzsupport.h"
#include SORVANE_FUZZ_HEADER

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Sorvane::Fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Record = SORVANE_FUZZ_RECORD;
    const QString document = Sorvane::Fuzz::text(data, size);

    typename Record::Parser listParser;
    const QList<Record> records = listParser.parseList(document);
    Sorvane::Fuzz::debugOutput(listParser.metadata());
    for (const Record &record : records) {
        const Record copy = record;
        if (!(copy == record)) {
            // A record that differs from its own copy: comparison or copying is broken.
            std::abort();
        }
        Sorvane::Fuzz::debugOutput(copy);
    }

    typename Record::Parser itemParser;
    const Record item = itemParser.parse(document);
    Sorvane::Fuzz::debugOutput(item);
    Sorvane::Fuzz::debugOutput(itemParser.metadata());
    return 0;
}
