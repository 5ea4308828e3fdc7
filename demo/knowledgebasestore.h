#ifndef SORVANE_DEMO_KNOWLEDGEBASESTORE_H
#define SORVANE_DEMO_KNOWLEDGEBASESTORE_H

#include "record.h"
#include "router.h"

#include <functional>

namespace SorvaneDemo {

class FileStore;

/// The knowledge base: questions and answers of knowledgebase.xml, most of them about one
/// content item, searched, sorted and paged, or fetched one at a time. Knowledge-base answers
/// carry their entries in "content" elements; "comments" comes from the comment service.
class KnowledgeBaseStore
{
public:
    using Lookup = std::function<bool(const QString &id)>;
    using Counter = std::function<int(const QString &id)>;

    /// `contentExists` checks the content ids of entries and searches, `commentCount` counts
    /// the comments on an entry.
    KnowledgeBaseStore(FileStore &files, Lookup contentExists, Counter commentCount);

    bool load(const QString &dataDir, QString &error);
    void addRoutes(Router &api) const;

    bool contains(const QString &id) const { return find(id) != nullptr; }

private:
    HttpResponse search(const HttpRequest &request) const;
    HttpResponse entry(const QString &id) const;
    Record present(const Record &entry) const;
    const Record *find(const QString &id) const;

    FileStore &m_files;
    Lookup m_contentExists;
    Counter m_commentCount;
    QList<Record> m_entries;
};

} // namespace SorvaneDemo

#endif
