// login and logout keep a provider's user name and password in the keyring of the platform
// plugin, so that later commands need neither --user nor a password; SORVANE_PASSWORD and the
// prompt still work, and stand before the stored pair where --user names another account.

#include "logincommands.h"

#include "failure.h"
#include "keyring.h"
#include "output.h"

#include <Sorvane/postjob.h>

using namespace Qt::StringLiterals;
using namespace Sorvane;

namespace SorvaneCli {

namespace {

PlatformDependent *requireKeyring()
{
    PlatformDependent *store = keyring();
    if (!store) {
        throw Failure{Exit::Credentials,
                      u"no keyring: the platform plugin sorvane_telvo that keeps credentials in "
                      u"the Secret Service is not installed"_s};
    }
    return store;
}

void login(Invocation &invocation)
{
    PlatformDependent *store = requireKeyring();
    Provider provider = invocation.provider();
    QString user;
    QString password;
    // The pair that --user and its password (SORVANE_PASSWORD or the prompt) put into the
    // provider.
    if (!provider.loadCredentials(user, password) || user.isEmpty()) {
        invocation.usageError(u"give the account to log in with --user NAME"_s);
    }
    // A pair the provider refuses is not worth keeping; providers without the person service
    // cannot tell, and the pair is kept as given.
    if (provider.hasPersonService()) {
        try {
            invocation.session().fetch(provider.checkLogin(user, password));
        } catch (const Failure &failure) {
            if (failure.exit != Exit::Status) {
                throw;
            }
            throw Failure{Exit::Credentials,
                          u"the provider refused the credentials of %1; nothing stored"_s.arg(user),
                          failure.metadata};
        }
    }
    if (!store->saveCredentials(provider.baseUrl(), user, password)) {
        throw Failure{Exit::Credentials,
                      u"cannot store the credentials of %1 in %2 (run with --debug for why)"_s.arg(
                          user, keyringName())};
    }
    invocation.print(
        Report(QJsonObject{{u"login"_s, user}, {u"stored"_s, true}})
            .line(u"Logged in as %1; the password is kept in %2."_s.arg(user, keyringName())));
}

void logout(Invocation &invocation)
{
    PlatformDependent *store = requireKeyring();
    const Provider provider = invocation.provider();
    QString user;
    QString password;
    if (!store->loadCredentials(provider.baseUrl(), user, password)) {
        invocation.print(Report(QJsonObject{{u"login"_s, QJsonValue::Null}, {u"stored"_s, false}})
                             .line(u"Not logged in to %1."_s.arg(provider.baseUrl().toString())));
        return;
    }
    password.fill(u'\0');
    // An empty pair is how the platform interface forgets one.
    if (!store->saveCredentials(provider.baseUrl(), QString(), QString())) {
        throw Failure{
            Exit::Credentials,
            u"cannot remove the credentials of %1 from %2 (run with --debug for why)"_s.arg(
                user, keyringName())};
    }
    invocation.print(
        Report(QJsonObject{{u"login"_s, user}, {u"stored"_s, false}})
            .line(u"Logged out %1; %2 no longer holds the password."_s.arg(user, keyringName())));
}

} // namespace

QList<Command> loginCommands()
{
    Command in{u"login"_s,
               {},
               u"Keep the account of --user in the keyring for later commands"_s,
               u"Checks the name of --user and its password (SORVANE_PASSWORD or the prompt) with "
               u"the provider and stores them in the keyring of the platform plugin "
               u"sorvane_telvo (the Secret Service). Later commands to the same provider use them "
               u"without --user; SORVANE_PASSWORD, or --user with another name, still stand "
               u"before them."_s,
               {},
               Service::None,
               login,
               false,
               {u"sorvane --user demo login"_s,
                u"sorvane --provider https://store.example/ocs/v1/ --user demo login"_s}};
    in.storedLogin = false;
    Command out{
        u"logout"_s,
        {},
        u"Remove the provider's account from the keyring"_s,
        u"Forgets the user name and password that 'sorvane login' stored for the "
        u"provider; nothing is sent to it."_s,
        {},
        Service::None,
        logout,
        true,
        {u"sorvane logout"_s, u"sorvane --provider https://store.example/ocs/v1/ logout"_s}};
    out.storedLogin = false;
    return {in, out};
}

} // namespace SorvaneCli
