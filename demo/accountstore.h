#ifndef SORVANE_DEMO_ACCOUNTSTORE_H
#define SORVANE_DEMO_ACCOUNTSTORE_H

#include "record.h"
#include "router.h"

namespace SorvaneDemo {

class Account;

/// The account data of account.xml: the store's configuration (open to everyone, naming the
/// host the client reached), and the demo account's balance and private data, which are the
/// account's: reading them needs its credentials like writing.
class AccountStore
{
public:
    bool load(const QString &dataDir, QString &error);
    void addRoutes(Router &api, const Account &account);

private:
    HttpResponse config(const HttpRequest &request) const;
    HttpResponse privateData(const QString &app, const QString &key) const;
    HttpResponse setPrivateData(const HttpRequest &request, const QString &app, const QString &key);

    Record m_config;
    Record m_balance;
    /// One "privatedata" record per application and key, with "app", "key", "value" and
    /// "timestamp".
    QList<Record> m_privateData;
};

} // namespace SorvaneDemo

#endif
