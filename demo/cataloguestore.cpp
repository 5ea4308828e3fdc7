/*
 * Reads four lists of reference data and serves each one whole. The table in lists() drives both
 * steps: load reads the file of each row into m_lists under its file name, and addRoutes publishes
 * that list at the row's path. The lookups by id go through the same file names.
 */
#include "cataloguestore.h"

#include "service.h"

namespace SorvaneDemo {

namespace {

const QString categoriesFile = QStringLiteral("categories.xml");
const QString licensesFile = QStringLiteral("licenses.xml");
const QString distributionsFile = QStringLiteral("distributions.xml");

} // namespace

// A list added here is loaded and served with no further code; only a lookup shortcut like
// category needs its own method.
const QList<CatalogueStore::List> &CatalogueStore::lists()
{
    static const QList<List> lists = {
        {QStringLiteral("content/categories"), categoriesFile, QStringLiteral("category")},
        {QStringLiteral("content/licenses"), licensesFile, QStringLiteral("license")},
        {QStringLiteral("content/distributions"), distributionsFile,
         QStringLiteral("distribution")},
        {QStringLiteral("content/homepages"), QStringLiteral("homepages.xml"),
         QStringLiteral("homepagetype")},
    };
    return lists;
}

bool CatalogueStore::load(const QString &dataDir, QString &error)
{
    for (const List &list : lists()) {
        QList<Record> records;
        if (!readIdentifiedRecords(dataDir, list.fileName, list.elementName, records, error)) {
            return false;
        }
        m_lists.insert(list.fileName, records);
    }
    return true;
}

void CatalogueStore::addRoutes(Router &api) const
{
    // Each handler keeps its own copy of the records, so load must have run before this, and a
    // later load would not change what is served.
    for (const List &list : lists()) {
        const QList<Record> records = m_lists.value(list.fileName);
        api.add("GET", list.path, [records](const HttpRequest &, const QStringList &) {
            return HttpResponse::ocs(writeRecords(records), Status::Ok, QByteArray(),
                                     int(records.size()));
        });
    }
}

// Gives null for an unknown file name, an empty id or an id not in the list. The pointer leads
// into m_lists and is good only until that list is replaced.
const Record *CatalogueStore::find(const QString &fileName, const QString &id) const
{
    const auto list = m_lists.constFind(fileName);
    return list == m_lists.constEnd() || id.isEmpty() ? nullptr : findById(*list, id);
}

const Record *CatalogueStore::category(const QString &id) const { return find(categoriesFile, id); }

const Record *CatalogueStore::license(const QString &id) const { return find(licensesFile, id); }

const Record *CatalogueStore::distribution(const QString &id) const
{
    return find(distributionsFile, id);
}

} // namespace SorvaneDemo
