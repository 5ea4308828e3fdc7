// The content service's operations of Provider.

#include "category.h"
#include "comment.h"
#include "content.h"
#include "distribution.h"
#include "downloaditem.h"
#include "homepagetype.h"
#include "itemjob.h"
#include "itempostjob.h"
#include "knowledgebaseentry.h"
#include "license.h"
#include "listjob.h"
#include "postjob.h"
#include "provider_p.h"

#include "sorvane_debug.h"
#include <QStringList>

namespace Sorvane {

namespace {

// The ids of the records, in list order, joined with the separator.
template<class T, typename IdOf>
QString joinIds(const QList<T> &records, QChar separator, IdOf idOf)
{
    // Ids "4" and "17" with the separator 'x' give "4x17". A single record gives its bare id, and
    // an empty list gives an empty string.
    QStringList ids;
    ids.reserve(records.size());
    for (const T &record : records) {
        ids.append(idOf(record));
    }
    return ids.join(separator);
}

// The content search knows four orders; a value outside them sends no "sortmode".
QString contentSortWord(Provider::SortMode mode)
{
    // There is no default label, so a compiler that checks enum switches can report a new SortMode
    // that lacks a word here. Values outside the enum reach the null string at the end.
    switch (mode) {
    case Provider::SortNewest:
        return QStringLiteral("new");
    case Provider::SortAlphabetical:
        return QStringLiteral("alpha");
    case Provider::SortHighestRated:
        return QStringLiteral("high");
    case Provider::SortMostDownloaded:
        return QStringLiteral("down");
    }
    return QString();
}

// The knowledge base has no download counts and falls back to the newest entries.
QString knowledgeBaseSortWord(Provider::SortMode mode)
{
    // SortMostDownloaded therefore gives "new" instead of "down", while SortAlphabetical still
    // gives "alpha".
    return mode == Provider::SortMostDownloaded ? contentSortWord(Provider::SortNewest)
                                                : contentSortWord(mode);
}

// What an item sends when it is published: its attributes, with the category and its name over
// any attributes of the same keys.
QMap<QString, QString> contentFields(const Category &category, const Content &content)
{
    // The attributes must come first, because QMap::insert() replaces the value of an existing
    // key: an attribute "type" of "5" and a category with id "12" leave "type" as "12". The map is
    // this function's own, so the content stays unchanged.
    QMap<QString, QString> fields = content.attributes();
    fields.insert(QStringLiteral("type"), category.id());
    fields.insert(QStringLiteral("name"), content.name());
    return fields;
}

// Builds the form that both vote operations post. It does not check the range; the callers compare
// with MaxVote first.
QMap<QString, QString> voteField(uint rating)
{
    return {{QStringLiteral("vote"), QString::number(rating)}};
}

// Inclusive, so 100 itself is accepted. Above it, voteForContent() lowers the rating while
// voteForComment() refuses the call.
constexpr uint MaxVote = 100;

} // namespace

ListJob<Category> *Provider::requestCategories() const
{
    if (!isValid()) {
        return nullptr;
    }
    const QUrl url = d->createUrl(QStringLiteral("content/categories"));
    if (BaseJob *pending = d->sharedJob(url)) {
        return static_cast<ListJob<Category> *>(pending);
    }
    auto *job = new ListJob<Category>(d->platform, d->createRequest(url));
    d->shareJob(url, job);
    return job;
}

ListJob<License> *Provider::requestLicenses() const
{
    return d->get<ListJob<License>>("content/licenses");
}

ListJob<Distribution> *Provider::requestDistributions() const
{
    return d->get<ListJob<Distribution>>("content/distributions");
}

ListJob<HomePageType> *Provider::requestHomePageTypes() const
{
    return d->get<ListJob<HomePageType>>("content/homepages");
}

// --- items -------------------------------------------------------------------------------

ListJob<Content> *Provider::searchContents(const QList<Category> &categories, const QString &person,
                                           const QList<Distribution> &distributions,
                                           const QList<License> &licenses, const QString &search,
                                           SortMode sortMode, uint page, uint pageSize) const
{
    QueryItems query{
        {QStringLiteral("categories"),
         joinIds(categories, QLatin1Char('x'),
                 [](const Category &category) { return category.id(); })},
        {QStringLiteral("distribution"), joinIds(distributions, QLatin1Char(','),
                                                 [](const Distribution &distribution) {
                                                     return QString::number(distribution.id());
                                                 })},
        {QStringLiteral("license"),
         joinIds(licenses, QLatin1Char(','),
                 [](const License &license) { return QString::number(license.id()); })},
    };
    if (!person.isEmpty()) {
        query.append({QStringLiteral("user"), person});
    }
    query.append({QStringLiteral("search"), search});
    appendSortMode(query, contentSortWord(sortMode));
    query += pagingItems(page, pageSize);
    return d->get<ListJob<Content>>("content/data", query);
}

ListJob<Content> *Provider::searchContents(const QList<Category> &categories, const QString &search,
                                           SortMode sortMode, uint page, uint pageSize) const
{
    return searchContents(categories, QString(), {}, {}, search, sortMode, page, pageSize);
}

ListJob<Content> *Provider::searchContentsByPerson(const QList<Category> &categories,
                                                   const QString &person, const QString &search,
                                                   SortMode sortMode, uint page,
                                                   uint pageSize) const
{
    return searchContents(categories, person, {}, {}, search, sortMode, page, pageSize);
}

ItemJob<Content> *Provider::requestContent(const QString &contentId) const
{
    return d->get<ItemJob<Content>>(OcsPath("content/data/%1", {contentId}));
}

ItemJob<DownloadItem> *Provider::downloadLink(const QString &contentId, const QString &itemId) const
{
    return d->get<ItemJob<DownloadItem>>(OcsPath("content/download/%1/%2", {contentId, itemId}));
}

// --- publishing ---------------------------------------------------------------------------

ItemPostJob<Content> *Provider::addNewContent(const Category &category,
                                              const Content &content) const
{
    if (!category.isValid()) {
        return nullptr;
    }
    return d->post<ItemPostJob<Content>>("content/add", contentFields(category, content));
}

ItemPostJob<Content> *Provider::editContent(const Category &category, const QString &contentId,
                                            const Content &content) const
{
    return d->post<ItemPostJob<Content>>(OcsPath("content/edit/%1", {contentId}),
                                         contentFields(category, content));
}

PostJob *Provider::deleteContent(const QString &contentId) const
{
    return d->postMultipart(OcsPath("content/delete/%1", {contentId}),
                            {{QStringLiteral("contentid"), contentId}});
}

PostJob *Provider::setDownloadFile(const QString &contentId, const QString &fileName,
                                   const QByteArray &data) const
{
    const FilePart file{fileName, data, QStringLiteral("localfile")};
    return d->postMultipart(OcsPath("content/uploaddownload/%1", {contentId}),
                            {{QStringLiteral("contentid"), contentId}}, &file);
}

PostJob *Provider::setDownloadFile(const QString &contentId, const QString &fileName,
                                   QIODevice *file) const
{
    const FilePart part{fileName, {}, QStringLiteral("localfile"), file};
    return d->postMultipartDevice(OcsPath("content/uploaddownload/%1", {contentId}),
                                  {{QStringLiteral("contentid"), contentId}}, part);
}

PostJob *Provider::deleteDownloadFile(const QString &contentId) const
{
    return d->postMultipart(OcsPath("content/deletedownload/%1", {contentId}),
                            {{QStringLiteral("contentid"), contentId}});
}

PostJob *Provider::setPreviewImage(const QString &contentId, const QString &previewId,
                                   const QString &fileName, const QByteArray &image) const
{
    const FilePart file{fileName, image, QStringLiteral("localfile")};
    return d->postMultipart(
        OcsPath("content/uploadpreview/%1/%2", {contentId, previewId}),
        {{QStringLiteral("contentid"), contentId}, {QStringLiteral("previewid"), previewId}},
        &file);
}

PostJob *Provider::setPreviewImage(const QString &contentId, const QString &previewId,
                                   const QString &fileName, QIODevice *image) const
{
    const FilePart part{fileName, {}, QStringLiteral("localfile"), image};
    return d->postMultipartDevice(
        OcsPath("content/uploadpreview/%1/%2", {contentId, previewId}),
        {{QStringLiteral("contentid"), contentId}, {QStringLiteral("previewid"), previewId}}, part);
}

PostJob *Provider::deletePreviewImage(const QString &contentId, const QString &previewId) const
{
    return d->postMultipart(
        OcsPath("content/deletepreview/%1/%2", {contentId, previewId}),
        {{QStringLiteral("contentid"), contentId}, {QStringLiteral("previewid"), previewId}});
}

PostJob *Provider::voteForContent(const QString &contentId, uint rating) const
{
    if (!isValid()) {
        return nullptr;
    }
    if (rating > MaxVote) {
        qCWarning(SORVANE_JOBS) << "Rating cannot be superior to 100, fallback to 100.";
        rating = MaxVote;
    }
    return d->post<PostJob>(OcsPath("content/vote/%1", {contentId}), voteField(rating));
}

// --- comments -----------------------------------------------------------------------------

ListJob<Comment> *Provider::requestComments(Comment::Type type, const QString &id,
                                            const QString &id2, int page, int pageSize) const
{
    const QString code = Comment::commentTypeToString(type);
    if (code.isNull()) {
        return nullptr;
    }
    QueryItems query;
    query += pagingItems(page, pageSize);
    return d->get<ListJob<Comment>>(OcsPath("comments/data/%1/%2/%3", {code, id, id2}), query);
}

ItemPostJob<Comment> *Provider::addNewComment(Comment::Type type, const QString &id,
                                              const QString &id2, const QString &parentId,
                                              const QString &subject, const QString &message) const
{
    const QString code = Comment::commentTypeToString(type);
    if (code.isNull()) {
        return nullptr;
    }
    return d->post<ItemPostJob<Comment>>("comments/add", {{QStringLiteral("type"), code},
                                                          {QStringLiteral("content"), id},
                                                          {QStringLiteral("content2"), id2},
                                                          {QStringLiteral("parent"), parentId},
                                                          {QStringLiteral("subject"), subject},
                                                          {QStringLiteral("message"), message}});
}

PostJob *Provider::voteForComment(const QString &id, uint rating) const
{
    if (rating > MaxVote) {
        return nullptr;
    }
    return d->post<PostJob>(OcsPath("comments/vote/%1", {id}), voteField(rating));
}

// --- knowledge base -----------------------------------------------------------------------

ItemJob<KnowledgeBaseEntry> *Provider::requestKnowledgeBaseEntry(const QString &id) const
{
    return d->get<ItemJob<KnowledgeBaseEntry>>(OcsPath("knowledgebase/data/%1", {id}));
}

ListJob<KnowledgeBaseEntry> *Provider::searchKnowledgeBase(const Content &content,
                                                           const QString &search, SortMode mode,
                                                           int page, int pageSize) const
{
    QueryItems query;
    if (content.isValid()) {
        query.append({QStringLiteral("content"), content.id()});
    }
    query.append({QStringLiteral("search"), search});
    appendSortMode(query, knowledgeBaseSortWord(mode));
    query += pagingItems(page, pageSize);
    return d->get<ListJob<KnowledgeBaseEntry>>("knowledgebase/data", query);
}

} // namespace Sorvane
