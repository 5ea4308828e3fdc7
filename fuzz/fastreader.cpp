// The fast reader against Qt's reader under libFuzzer: the input is read as an answer of one of the
// built-in records, once by each reader, the way the typed jobs read it. The record is chosen by
// the input's first byte (content for one that starts with "<"), or fixed for a run by
// SORVANE_FUZZ_RECORD (a record's fuzz name, as "comment"), to fuzz one record from its own seeds.
// Any difference in the records, the outcome or the warnings aborts.

#include "fuzzsupport.h"
#include "readerdifference.h"
#include <Sorvane/accountbalance.h>
#include <Sorvane/achievement.h>
#include <Sorvane/activity.h>
#include <Sorvane/buildservice.h>
#include <Sorvane/buildservicejob.h>
#include <Sorvane/buildservicejoboutput.h>
#include <Sorvane/category.h>
#include <Sorvane/comment.h>
#include <Sorvane/config.h>
#include <Sorvane/content.h>
#include <Sorvane/distribution.h>
#include <Sorvane/downloaditem.h>
#include <Sorvane/event.h>
#include <Sorvane/folder.h>
#include <Sorvane/forum.h>
#include <Sorvane/homepagetype.h>
#include <Sorvane/knowledgebaseentry.h>
#include <Sorvane/license.h>
#include <Sorvane/message.h>
#include <Sorvane/person.h>
#include <Sorvane/privatedata.h>
#include <Sorvane/project.h>
#include <Sorvane/publisher.h>
#include <Sorvane/publisherfield.h>
#include <Sorvane/remoteaccount.h>
#include <Sorvane/topic.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace Sorvane;
using Reader = Test::ReaderDifference (*)(const QByteArray &);

struct Record
{
    const char *name;
    Reader read;
};

const Record records[] = {
    {"content", &Test::readerDifference<Content>},
    {"category", &Test::readerDifference<Category>},
    {"knowledgebaseentry", &Test::readerDifference<KnowledgeBaseEntry>},
    {"license", &Test::readerDifference<License>},
    {"message", &Test::readerDifference<Message>},
    {"topic", &Test::readerDifference<Topic>},
    {"accountbalance", &Test::readerDifference<AccountBalance>},
    {"config", &Test::readerDifference<Config>},
    {"achievement", &Test::readerDifference<Achievement>},
    {"forum", &Test::readerDifference<Forum>},
    {"comment", &Test::readerDifference<Comment>},
    {"distribution", &Test::readerDifference<Distribution>},
    {"downloaditem", &Test::readerDifference<DownloadItem>},
    {"homepagetype", &Test::readerDifference<HomePageType>},
    {"activity", &Test::readerDifference<Activity>},
    {"folder", &Test::readerDifference<Folder>},
    {"person", &Test::readerDifference<Person>},
    {"event", &Test::readerDifference<Event>},
    {"project", &Test::readerDifference<Project>},
    {"buildservice", &Test::readerDifference<BuildService>},
    {"buildservicejob", &Test::readerDifference<BuildServiceJob>},
    {"buildservicejoboutput", &Test::readerDifference<BuildServiceJobOutput>},
    {"publisher", &Test::readerDifference<Publisher>},
    {"publisherfield", &Test::readerDifference<PublisherField>},
    {"remoteaccount", &Test::readerDifference<RemoteAccount>},
    {"privatedata", &Test::readerDifference<PrivateData>},
};
constexpr size_t recordCount = sizeof(records) / sizeof(records[0]);

// The record every input is read as, or none.
const Record *fixedRecord = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Sorvane::Fuzz::init(argc, argv);
    if (const char *name = std::getenv("SORVANE_FUZZ_RECORD")) {
        for (const Record &record : records) {
            if (std::strcmp(record.name, name) == 0) {
                fixedRecord = &record;
            }
        }
        if (!fixedRecord) {
            std::fprintf(stderr, "no record named %s\n", name);
            std::abort();
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    // An answer that starts as one does is read as content, as this target's seeds and findings
    // always were.
    const Record &record = fixedRecord                   ? *fixedRecord
                           : size == 0 || data[0] == '<' ? records[0]
                                                         : records[data[0] % recordCount];
    const Test::ReaderDifference result = record.read(body);
    if (!result.difference.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", record.name, qPrintable(result.difference));
        std::abort();
    }
    return 0;
}
