#ifndef SORVANE_DEMO_CATALOGUESTORE_H
#define SORVANE_DEMO_CATALOGUESTORE_H

#include "record.h"
#include "router.h"

#include <QHash>

namespace SorvaneDemo {

/// The content catalogue: categories, licenses, distributions and home-page types, each served
/// whole from its data file and looked up by the content store, which takes their ids in
/// searches and writes and shows their names in its items.
class CatalogueStore
{
public:
    bool load(const QString &dataDir, QString &error);
    void addRoutes(Router &api) const;

    /// The record of that id in the list of `fileName` ("categories.xml" and so on), or null.
    const Record *find(const QString &fileName, const QString &id) const;
    const Record *category(const QString &id) const;
    const Record *license(const QString &id) const;
    const Record *distribution(const QString &id) const;

private:
    struct List
    {
        QString path;        ///< below the API root
        QString fileName;    ///< in the data folder
        QString elementName; ///< of each record
    };
    static const QList<List> &lists();

    QHash<QString, QList<Record>> m_lists; ///< by file name
};

} // namespace SorvaneDemo

#endif
