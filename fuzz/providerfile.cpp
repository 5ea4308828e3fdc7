// The provider-file reader through ProviderManager, with the providers it announces read back. In
// a developer build, where the reader's internals are reachable, the input is read twice each way
// (as text handed in and as a file on disk), once with Qt's reader alone and once with the
// streaming reader on: any difference in the signals, providers or messages aborts.

#include "fuzzsupport.h"
#include <Sorvane/provider.h>
#include <Sorvane/providermanager.h>

#ifdef SORVANE_FUZZ_DIFFERENTIAL
#include "providerfiledifference.h"

#include <cstdio>
#include <cstdlib>
#include <QDir>
#endif

// Sets up the shared application object and quiet logging once, before one long-lived manager
// parses each input and its resulting providers are formatted.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Sorvane::Fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
#ifdef SORVANE_FUZZ_DIFFERENTIAL
    using namespace Sorvane::Test;
    static const QString path = QDir::temp().filePath(
        QStringLiteral("fuzz_providerfile_%1.xml").arg(QCoreApplication::applicationPid()));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ProviderFileDifference result = textDifference(Sorvane::Fuzz::text(data, size));
    if (result.difference.isEmpty()) {
        result = fileDifference(bytes, path);
        if (!result.difference.isEmpty()) {
            result.difference.prepend(QStringLiteral("as a file: "));
        }
    } else {
        result.difference.prepend(QStringLiteral("as text: "));
    }
    if (!result.difference.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(result.difference));
        std::abort();
    }
#else
    static auto *const manager =
        new Sorvane::ProviderManager(Sorvane::ProviderManager::DefaultPlatformOnly);
    manager->clear();
    manager->addProviderFromXml(Sorvane::Fuzz::text(data, size));
    const QList<Sorvane::Provider> providers = manager->providers();
    for (const Sorvane::Provider &provider : providers) {
        Sorvane::Fuzz::debugOutput(provider.baseUrl());
        Sorvane::Fuzz::debugOutput(provider.name());
        Sorvane::Fuzz::debugOutput(provider.isValid());
    }
#endif
    return 0;
}
