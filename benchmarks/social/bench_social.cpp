// Measures the person service against its targets, each as a ratio to a baseline measured in the
// same run:
// - reading a 10,000-person ListJob<Person> answer (a friend list of a large community), against
//   a bare QXmlStreamReader token walk over the same text (at most 1.5);
// - the heap the read persons hold, per person, against the person's XML bytes (at most 3.0).
// Exits with 1 when a target is missed.

#include "benchsupport.h"
#include <Sorvane/person.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QXmlStreamReader>

using namespace Sorvane;
using namespace BenchSupport;

namespace {

constexpr int PersonCount = 10000;
constexpr int Rounds = 9;

const char *const FirstNames[] = {"Mara", "Tobin", "Elspeth", "Oren", "Liske", "Calder", "Ysolde"};
const char *const LastNames[] = {"Quill", "Ashgrove", "Varn", "Tamsel", "Orrin", "Fenwick"};
const char *const Towns[] = {"Wrenford", "Port Ellary", "Brackwater", "Lindenhollow"};

// One person as a friend list carries it: fifteen children, four of them profile fields that
// the record keeps as extended attributes, about 600 bytes.
QByteArray person(int n)
{
    const QByteArray id = "member" + QByteArray::number(100000 + n);
    const QDate birthday = QDate(1950, 1, 1).addDays(n * 37 % 20000);
    const QList<std::pair<QByteArray, QByteArray>> children{
        {"personid", id},
        {"privacy", QByteArray::number(n % 3)},
        {"firstname", FirstNames[n % 7]},
        {"lastname", LastNames[n % 6]},
        {"gender", n % 2 ? "female" : "male"},
        {"homepage", "https://" + id + ".people.example.org/"},
        {"company", QByteArray(LastNames[n % 5]) + " Lanterns"},
        {"avatarpic", "https://people.example.org/avatars/" + id + ".png"},
        {"avatarpicfound", n % 4 ? "1" : "0"},
        {"birthday", birthday.toString(Qt::ISODate).toLatin1()},
        {"city", Towns[n % 4]},
        {"country", "Arcadia"},
        {"latitude", QByteArray::number(-60.0 + (n % 1200) * 0.1, 'f', 4)},
        {"longitude", QByteArray::number(-170.0 + (n % 3400) * 0.1, 'f', 4)},
        {"ircnick", "lamp" + QByteArray::number(n % 977)},
    };
    QByteArray xml = "<person details=\"full\">\n";
    for (const auto &[name, value] : children) {
        xml += " <" + name + '>' + value + "</" + name + ">\n";
    }
    return xml + "</person>\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    warnIfNotOptimised();

    qsizetype personBytes = 0;
    const QString xml = QString::fromUtf8(listAnswer(PersonCount, person, &personBytes));
    const double bytesPerPerson = double(personBytes) / PersonCount;

    const auto [walkMs, parseMs, tokens, persons] = timeParse<Person>(xml, Rounds);

    auto *job = new ListingJob<Person>;
    const size_t heapBefore = heapInUse();
    job->parse(xml);
    const double heldPerPerson = double(heapInUse() - heapBefore) / PersonCount;
    const Person last = job->itemList().value(PersonCount - 1);
    const bool complete = job->itemList().size() == PersonCount &&
                          last.extendedAttributes().size() == 4 && !last.avatarUrl().isEmpty() &&
                          last.birthday().isValid();
    delete job;

    std::printf("%d persons of %.0f XML bytes each, %d tokens\n", PersonCount, bytesPerPerson,
                tokens);
    std::printf("token walk %.1f ms, ListJob<Person> parse %.1f ms (%lld persons)\n", walkMs,
                parseMs, static_cast<long long>(persons));
    std::printf("heap held per person %.0f bytes\n", heldPerPerson);
    bool met = complete;
    met &= report("parse time / token walk time", parseMs / walkMs, 1.5);
    met &= report("heap per person / XML bytes per person", heldPerPerson / bytesPerPerson, 3.0);
    if (!complete) {
        std::printf("the answer was not read completely\n");
    }
    return met ? 0 : 1;
}
