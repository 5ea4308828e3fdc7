// The fast reader against Qt's reader under libFuzzer: the input is read as an answer of one of the
// records the fast reader serves (chosen by its first byte), once by each reader, the way the typed
// jobs read it. Any difference in the records, the outcome or the warnings aborts.

#include "fuzzsupport.h"
#include "readerdifference.h"
#include <Sorvane/category.h>
#include <Sorvane/content.h>
#include <Sorvane/knowledgebaseentry.h>
#include <Sorvane/license.h>
#include <Sorvane/message.h>
#include <Sorvane/topic.h>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Sorvane::Fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Sorvane;
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    Test::ReaderDifference result;
    switch (size == 0 ? 0 : data[0] % 6) {
    case 0:
        result = Test::readerDifference<Content>(body);
        break;
    case 1:
        result = Test::readerDifference<Category>(body);
        break;
    case 2:
        result = Test::readerDifference<KnowledgeBaseEntry>(body);
        break;
    case 3:
        result = Test::readerDifference<License>(body);
        break;
    case 4:
        result = Test::readerDifference<Message>(body);
        break;
    default:
        result = Test::readerDifference<Topic>(body);
        break;
    }
    if (!result.difference.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(result.difference));
        std::abort();
    }
    return 0;
}
