#include "keyring.h"

#include <QJsonObject>
#include <QPluginLoader>

using namespace Qt::StringLiterals;

namespace SorvaneCli {

namespace {

QString storeName()
{
    // Read from the plugin's metadata, before anything of it runs: a plugin that keeps credentials
    // in memory only (as test and vendor plugins may) is of no use to `login`.
    const QPluginLoader loader(u"sorvane_telvo"_s);
    return loader.metaData()
        .value(u"MetaData"_s)
        .toObject()
        .value(u"storesCredentials"_s)
        .toString();
}

} // namespace

Sorvane::PlatformDependent *keyring()
{
    static Sorvane::PlatformDependent *const store = []() -> Sorvane::PlatformDependent * {
        if (storeName().isEmpty()) {
            return nullptr;
        }
        // The loader may go; the plugin's root object stays, and a ProviderManager that loads
        // the plugin (--platform-plugin) shares it.
        QPluginLoader loader(u"sorvane_telvo"_s);
        return qobject_cast<Sorvane::PlatformDependent *>(loader.instance());
    }();
    return store;
}

QString keyringName()
{
    const QString name = storeName();
    return name.isEmpty() ? u"the keyring"_s : u"the keyring (%1)"_s.arg(name);
}

} // namespace SorvaneCli
