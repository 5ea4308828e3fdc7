/*
 * Loads one account's records from a data file into memory and answers requests from them. A
 * successful load comes first, then the routes are registered; their handlers keep a pointer to
 * the store, so it must stay alive and in place while they can run. Reads filter or copy the
 * loaded records, while a write changes the private data list in place, so later reads see it.
 * Nothing here writes the changes back to the file.
 */
#include "accountstore.h"

#include "form.h"
#include "service.h"

namespace SorvaneDemo {

namespace {

const QString fileName = QStringLiteral("account.xml");

} // namespace

// Fills the members while it walks the records, so a failed load can leave some of them set. A
// second config or balance replaces the first, whereas privatedata entries add up, also over
// repeated calls.
bool AccountStore::load(const QString &dataDir, QString &error)
{
    RecordFile file;
    if (!readRecordFile(dataDir, fileName, file, error)) {
        return false;
    }
    bool haveConfig = false;
    bool haveBalance = false;
    for (const Record &record : std::as_const(file.records)) {
        if (record.name == u"config") {
            m_config = record;
            haveConfig = true;
        } else if (record.name == u"balance") {
            m_balance = record;
            haveBalance = true;
        } else if (record.name == u"privatedata") {
            // An empty app or key means "any" in privateData(), so an entry with an empty one
            // could not be asked for by itself.
            if (record.value(u"app").isEmpty() || record.value(u"key").isEmpty()) {
                error = file.path + QStringLiteral(": a privatedata entry needs an app and a key");
                return false;
            }
            m_privateData.append(record);
        } else {
            error = file.path + QStringLiteral(": unexpected element \"") + record.name +
                    QStringLiteral("\"");
            return false;
        }
    }
    if (!haveConfig || !haveBalance) {
        error = file.path + QStringLiteral(": needs a config and a balance");
        return false;
    }
    // The balance goes out inside a person element, as OCS providers send it.
    m_balance.name = QStringLiteral("person");
    // Done after the loop, which recognises the record by its old name.
    m_balance.attributes.append(QStringLiteral("details"), QStringLiteral("balance"));
    return true;
}

void AccountStore::addRoutes(Router &api, const Account &account)
{
    api.add("GET", QStringLiteral("config"),
            [this](const HttpRequest &request, const QStringList &) { return config(request); });
    api.add("GET", QStringLiteral("person/balance"),
            account.guard([this](const HttpRequest &, const QStringList &) {
                return okAnswer({m_balance});
            }));
    // The three read routes share privateData(); an argument that the path lacks is passed as an
    // empty string.
    api.add("GET", QStringLiteral("privatedata/getattribute"),
            account.guard([this](const HttpRequest &, const QStringList &) {
                return privateData(QString(), QString());
            }));
    api.add("GET", QStringLiteral("privatedata/getattribute/{}"),
            account.guard([this](const HttpRequest &, const QStringList &args) {
                return privateData(args.at(0), QString());
            }));
    api.add("GET", QStringLiteral("privatedata/getattribute/{}/{}"),
            account.guard([this](const HttpRequest &, const QStringList &args) {
                return privateData(args.at(0), args.at(1));
            }));
    api.add("POST", QStringLiteral("privatedata/setattribute/{}/{}"),
            account.guard([this](const HttpRequest &request, const QStringList &args) {
                return setPrivateData(request, args.at(0), args.at(1));
            }));
}

HttpResponse AccountStore::config(const HttpRequest &request) const
{
    // A copy, so that m_config keeps its @HOST@ mark and each request gets the host it named
    // itself.
    Record shown = m_config;
    if (shown.value(u"host") == u"@HOST@") {
        shown.setValue(QStringLiteral("host"), QString::fromLatin1(request.header("Host")));
    }
    // The configuration is the data section itself.
    return okAnswer(shown.children);
}

// Every entry of the application (all of them for an empty one), or the one of the key.
HttpResponse AccountStore::privateData(const QString &app, const QString &key) const
{
    QList<Record> entries;
    for (const Record &entry : m_privateData) {
        if ((app.isEmpty() || entry.value(u"app") == app) &&
            (key.isEmpty() || entry.value(u"key") == key)) {
            entries.append(entry);
        }
    }
    // Only a named key can be not found: an application without entries gets an ok answer with an
    // empty list.
    if (!key.isEmpty() && entries.isEmpty()) {
        return errorAnswer(Status::NotFound,
                           QStringLiteral("%1 has no private data under \"%2\"").arg(app, key));
    }
    return okAnswer(entries);
}

HttpResponse AccountStore::setPrivateData(const HttpRequest &request, const QString &app,
                                          const QString &key)
{
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    // Checked before the lookup, so that a refused request adds no entry.
    if (!form.has(QStringLiteral("value"))) {
        return errorAnswer(Status::MissingField, QStringLiteral("value is mandatory"));
    }
    Record *entry = nullptr;
    // Without a break the last match wins, should the file hold the same app and key twice.
    for (Record &candidate : m_privateData) {
        if (candidate.value(u"app") == app && candidate.value(u"key") == key) {
            entry = &candidate;
        }
    }
    if (!entry) {
        Record added;
        added.name = QStringLiteral("privatedata");
        added.setValue(QStringLiteral("app"), app);
        added.setValue(QStringLiteral("key"), key);
        m_privateData.append(added);
        // Taken after the append, which may move the list's elements; the pointer refers to the
        // stored record, not to the local one.
        entry = &m_privateData.last();
    }
    entry->setValue(QStringLiteral("value"), form.value(QStringLiteral("value")));
    entry->setValue(QStringLiteral("timestamp"), currentTimestamp());
    return okAnswer();
}

} // namespace SorvaneDemo
