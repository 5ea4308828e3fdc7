/*
 * Holds the knowledge-base entries and answers two API requests: a search and the lookup of one
 * entry. load() reads the records, checks the content items they refer to and hands a detail page
 * for each entry to the shared file store, so the content items must be loaded before. Requests go
 * through the routes to search() or entry(), which both use present() to prepare records for
 * clients. Stored entries keep their relative links; absolute links and comment counts are worked
 * out for the answer.
 */
#include "knowledgebasestore.h"

#include "filestore.h"
#include "service.h"

#include <QDir>

namespace SorvaneDemo {

namespace {

const QString fileName = QStringLiteral("knowledgebase.xml");

} // namespace

// The file store is held by reference and must outlive this object. The callbacks are only stored
// here; load() and the answers call them later.
KnowledgeBaseStore::KnowledgeBaseStore(FileStore &files, Lookup contentExists, Counter commentCount)
    : m_files(files), m_contentExists(std::move(contentExists)),
      m_commentCount(std::move(commentCount))
{}

bool KnowledgeBaseStore::load(const QString &dataDir, QString &error)
{
    const QString path = QDir(dataDir).filePath(fileName);
    if (!readIdentifiedRecords(dataDir, fileName, QStringLiteral("content"), m_entries, error)) {
        return false;
    }
    for (const Record &entry : std::as_const(m_entries)) {
        const QString content = entry.value(u"contentid");
        // An empty contentid or "0" marks an entry that belongs to no item; any other id must
        // exist, or loading stops.
        if (!content.isEmpty() && content != QLatin1String("0") && !m_contentExists(content)) {
            error = path + QStringLiteral(": entry %1 belongs to content item %2, which the store "
                                          "does not have")
                               .arg(entry.id(), content);
            return false;
        }
        const QString page = entry.value(u"detailpage");
        // put() ignores an empty or absolute link, so such an entry gets no page here.
        m_files.put(page, FileStore::makePage(entry.value(u"name"), {entry.value(u"description"),
                                                                     entry.value(u"answer")}));
    }
    return true;
}

// The handlers capture this, so the store must stay in place for as long as the router can call
// them.
void KnowledgeBaseStore::addRoutes(Router &api) const
{
    api.add("GET", QStringLiteral("knowledgebase/data"),
            [this](const HttpRequest &request, const QStringList &) { return search(request); });
    api.add("GET", QStringLiteral("knowledgebase/data/{}"),
            [this](const HttpRequest &, const QStringList &args) { return entry(args.at(0)); });
}

const Record *KnowledgeBaseStore::find(const QString &id) const { return findById(m_entries, id); }

Record KnowledgeBaseStore::present(const Record &entry) const
{
    // Changes go into a copy, since m_entries must keep the link as it was read and the comment
    // count can change between answers.
    Record shown = entry;
    shown.setValue(QStringLiteral("comments"), QString::number(m_commentCount(entry.id())));
    if (Record *page = shown.child(u"detailpage")) {
        page->text = m_files.absolute(page->text);
    }
    return shown;
}

HttpResponse KnowledgeBaseStore::search(const HttpRequest &request) const
{
    const QString content = request.queryValue(QStringLiteral("content"));
    // An unknown item is an error, unlike a known item without entries, which gives an empty list
    // of matches.
    if (!content.isEmpty() && !m_contentExists(content)) {
        return notFound("content item", content);
    }
    const QString text = request.queryValue(QStringLiteral("search")).trimmed();
    static const QStringList searched = {QStringLiteral("name"), QStringLiteral("description"),
                                         QStringLiteral("answer")};
    QList<Record> matches;
    for (const Record &entry : m_entries) {
        // Both filters must hold, and one that is left out accepts every entry, so a request with
        // neither matches them all.
        if ((content.isEmpty() || entry.value(u"contentid") == content) &&
            (text.isEmpty() || containsText(entry, searched, text))) {
            matches.append(entry);
        }
    }
    // Entries have no downloads; clients that ask for the most downloaded get the newest.
    static const SortModes modes = sortModes(QString());
    return listAnswer(
        matches, request, [this](const Record &entry) { return present(entry); }, &modes,
        QStringLiteral("new"));
}

HttpResponse KnowledgeBaseStore::entry(const QString &id) const
{
    const Record *entry = find(id);
    if (!entry) {
        return errorAnswer(Status::NotFound,
                           QStringLiteral("no knowledge-base entry has the id \"%1\"").arg(id));
    }
    return okAnswer({present(*entry)});
}

} // namespace SorvaneDemo
