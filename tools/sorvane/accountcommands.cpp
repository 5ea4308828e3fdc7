// The commands of the account data: what the provider says of itself, the account's balance and
// the private key-value data that applications keep on the provider.

#include "accountcommands.h"

#include "failure.h"
#include "output.h"

#include <Sorvane/accountbalance.h>
#include <Sorvane/config.h>
#include <Sorvane/postjob.h>
#include <Sorvane/privatedata.h>

#include <QDateTime>

using namespace Qt::StringLiterals;
using namespace Sorvane;

namespace SorvaneCli {

namespace {

// Gives the report two forms of the same answer: the record, where ssl stays a boolean, and a copy
// with display text for the labelled lines. The record also carries valid, which has no line of
// its own in the details.
void showConfig(Invocation &invocation)
{
    const auto answer = invocation.session().fetch(invocation.provider().requestConfig());
    const Config &config = answer.value;
    const QJsonObject record{{u"version"_s, config.version()}, {u"website"_s, config.website()},
                             {u"host"_s, config.host()},       {u"contact"_s, config.contact()},
                             {u"ssl"_s, config.ssl()},         {u"valid"_s, config.isValid()}};
    // The copy keeps the yes/no wording out of the record. Inserting under the existing key ssl
    // replaces its value, so for a provider reached over SSL the record holds true while the copy
    // holds "yes".
    QJsonObject shown = record;
    shown.insert(u"ssl"_s, config.ssl() ? u"yes"_s : u"no"_s);
    invocation.print(Report(record, answer.metadata)
                         .details({{u"Version"_s, u"version"_s},
                                   {u"Website"_s, u"website"_s},
                                   {u"Host"_s, u"host"_s},
                                   {u"Contact"_s, u"contact"_s},
                                   {u"SSL"_s, u"ssl"_s}},
                                  shown));
}

// One object serves as both record and details here, because neither field needs different wording
// for display.
void showBalance(Invocation &invocation)
{
    const auto answer = invocation.session().fetch(invocation.provider().requestAccountBalance());
    const QJsonObject record{{u"balance"_s, answer.value.balance()},
                             {u"currency"_s, answer.value.currency()}};
    invocation.print(
        Report(record, answer.metadata)
            .details({{u"Balance"_s, u"balance"_s}, {u"Currency"_s, u"currency"_s}}, record));
}

// Handles both actions of the data command: set is dealt with first and returns, and what follows
// is get alone. The checks have no return of their own, so they rely on usageError() not coming
// back; if it did, a request would go out with the rejected arguments.
void privateData(Invocation &invocation)
{
    const QString action = invocation.argument(0);
    const QString app = invocation.argument(1);
    const QString key = invocation.argument(2);
    // Tested before the action is looked at, so an empty APP or KEY is reported first even when
    // the action is unknown too.
    if (app.isEmpty() || key.isEmpty()) {
        invocation.usageError(u"APP and KEY must not be empty"_s);
    }
    if (action == u"set"_s) {
        // The count includes the action itself: set, APP, KEY and VALUE make four. Only the count
        // is checked, so an empty VALUE is accepted, unlike an empty APP or KEY.
        if (invocation.arguments().size() != 4) {
            invocation.usageError(u"usage: sorvane data set APP KEY VALUE"_s);
        }
        const QString value = invocation.argument(3);
        const Metadata metadata =
            invocation.session().fetch(invocation.provider().setPrivateData(app, key, value));
        // The report repeats the arguments that were sent; the value is not read back from the
        // provider.
        invocation.print(
            Report(QJsonObject{{u"app"_s, app}, {u"key"_s, key}, {u"value"_s, value}}, metadata)
                .line(u"Set %1 of %2."_s.arg(key, app)));
        return;
    }
    if (action != u"get"_s) {
        invocation.usageError(u"data takes get or set, not '%1'"_s.arg(action));
    }
    // A surplus argument is refused, not ignored: "data get quillpad theme light" has four
    // arguments and ends here.
    if (invocation.arguments().size() != 3) {
        invocation.usageError(u"usage: sorvane data get APP KEY"_s);
    }
    const auto answer =
        invocation.session().fetch(invocation.provider().requestPrivateData(app, key));
    // One row for each key in the answer, so an answer without keys gives an empty table.
    QJsonArray rows;
    for (const QString &name : answer.value.keys()) {
        const QDateTime when = answer.value.timestamp(name);
        rows.append(
            QJsonObject{{u"key"_s, name},
                        {u"value"_s, answer.value.attribute(name)},
                        {u"timestamp"_s, when.isValid() ? when.toString(Qt::ISODate) : QString()}});
    }
    invocation.print(Report(rows, answer.metadata)
                         .table({{u"Key"_s, u"key"_s},
                                 {u"Value"_s, u"value"_s},
                                 {u"Set"_s, u"timestamp"_s, Format::Date}},
                                rows));
}

} // namespace

// The data entry covers two actions with different argument counts, so its pattern marks VALUE as
// optional and privateData() enforces the exact count. A change to either action's arguments must
// be made in the pattern, the help text, the examples and those checks.
QList<Command> accountCommands()
{
    return {
        {u"config"_s,
         {},
         u"Show what the provider says of itself"_s,
         u"The protocol version it speaks, its web site, the host that serves the API, its "
         u"contact and whether it is reached over SSL."_s,
         {},
         Service::AccountData,
         showConfig,
         false,
         {u"sorvane config"_s}},
        {u"balance"_s,
         {},
         u"Show the balance of the account"_s,
         u"The amount and currency as the provider writes them; needs --user."_s,
         {},
         Service::AccountData,
         showBalance,
         false,
         {u"sorvane --user demo balance"_s}},
        {u"data"_s,
         {u"get|set"_s, u"APP"_s, u"KEY"_s, u"[VALUE]"_s},
         u"Read or write the account's private data"_s,
         u"'data get APP KEY' shows the value the application APP keeps under KEY and when it "
         u"was set; 'data set APP KEY VALUE' stores a value. Both need --user."_s,
         {},
         Service::AccountData,
         privateData,
         false,
         {u"sorvane --user demo data get quillpad theme"_s,
          u"sorvane --user demo data set quillpad theme light"_s}},
    };
}

} // namespace SorvaneCli
