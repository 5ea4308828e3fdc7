// The account data operations of Provider: configuration, private data and balance.

#include "accountbalance.h"
#include "config.h"
#include "itemjob.h"
#include "postjob.h"
#include "privatedata.h"
#include "provider_p.h"

namespace Sorvane {

ItemJob<Config> *Provider::requestConfig() const { return d->get<ItemJob<Config>>("config"); }

ItemJob<PrivateData> *Provider::requestPrivateData(const QString &app, const QString &key) const
{
    // An empty application or key would address another one's data.
    if (app.isEmpty() || key.isEmpty()) {
        return nullptr;
    }
    return d->get<ItemJob<PrivateData>>(OcsPath("privatedata/getattribute/%1/%2", {app, key}));
}

PostJob *Provider::setPrivateData(const QString &app, const QString &key,
                                  const QString &value) const
{
    if (app.isEmpty() || key.isEmpty()) {
        return nullptr;
    }
    return d->postMultipart(OcsPath("privatedata/setattribute/%1/%2", {app, key}),
                            {{QStringLiteral("value"), value}});
}

ItemJob<AccountBalance> *Provider::requestAccountBalance() const
{
    return d->get<ItemJob<AccountBalance>>("person/balance");
}

} // namespace Sorvane
