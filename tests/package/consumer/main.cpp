// An application that uses the installed library: it builds a provider and a job.
#include <Sorvane/Category>
#include <Sorvane/ListJob>
#include <Sorvane/provider.h>

#include <cstdio>
#include <QCoreApplication>

// Checks two things without any network and ends with 1 at the first that fails, else with 0: a
// default-constructed provider is invalid and hands out no job, and the parser reads one category
// named Themes from an answer held in a string.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Sorvane::Provider provider;
    if (provider.isValid() || provider.requestCategories() != nullptr) {
        std::puts("an empty provider must not build jobs");
        return 1;
    }
    Sorvane::Category::Parser parser;
    const auto items = parser.parseList(
        QStringLiteral("<ocs><meta><statuscode>100</statuscode></meta>"
                       "<data><category><id>1</id><name>Themes</name></category></data></ocs>"));
    if (items.size() != 1 || items.first().name() != QStringLiteral("Themes")) {
        std::puts("parsing through the installed headers failed");
        return 1;
    }
    std::puts("ok");
    return 0;
}
