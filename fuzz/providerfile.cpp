// The provider-file reader through ProviderManager::addProviderFromXml, with the providers it
// announces read back.

#include "fuzzsupport.h"
#include <Sorvane/provider.h>
#include <Sorvane/providermanager.h>

// Sets up the shared application object and quiet logging once, before one long-lived manager
// parses each input and its resulting providers are formatted.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Sorvane::Fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static auto *const manager =
        new Sorvane::ProviderManager(Sorvane::ProviderManager::DefaultPlatformOnly);
    // The static manager outlives this call, so it is cleared first to keep providers from an
    // earlier input out of the list read below.
    manager->clear();
    manager->addProviderFromXml(Sorvane::Fuzz::text(data, size));
    const QList<Sorvane::Provider> providers = manager->providers();
    for (const Sorvane::Provider &provider : providers) {
        Sorvane::Fuzz::debugOutput(provider.baseUrl());
        Sorvane::Fuzz::debugOutput(provider.name());
        Sorvane::Fuzz::debugOutput(provider.isValid());
    }
    return 0;
}
