#ifndef SORVANE_DEMO_CONTENTSTORE_H
#define SORVANE_DEMO_CONTENTSTORE_H

#include "filestore.h"
#include "record.h"
#include "router.h"
#include "service.h"

#include <functional>
#include <optional>
#include <QRegularExpression>

namespace SorvaneDemo {

class CatalogueStore;

/// The content service: the items of content.xml, searched, sorted and paged, one item at a
/// time, the download location of each numbered download, and the writes (new items, edits,
/// deletions, uploads of download files and preview pictures, votes) behind the account.
///
/// Items hold the flat elements OCS providers send; the store adds what follows from other
/// data when it answers: "typename" and "license" from the catalogue, "comments" from the
/// comment service, and its own base URL in front of the relative links of downloads, previews,
/// icons and detail pages, whose files it makes at start-up (see FileStore).
class ContentStore
{
public:
    ContentStore(const CatalogueStore &catalogue, FileStore &files);

    /// How many comments an item has; the comment service knows.
    void setCommentCounter(std::function<int(const QString &id)> counter)
    {
        m_commentCount = std::move(counter);
    }

    bool load(const QString &dataDir, QString &error);
    void addRoutes(Router &api, const Account &account);

    bool contains(const QString &id) const { return find(id) != nullptr; }

private:
    using Handler = HttpResponse (ContentStore::*)(const HttpRequest &, const QStringList &);

    HttpResponse search(const HttpRequest &request, const QStringList &args);
    HttpResponse item(const HttpRequest &request, const QStringList &args);
    HttpResponse downloadLocation(const HttpRequest &request, const QStringList &args);
    HttpResponse add(const HttpRequest &request, const QStringList &args);
    HttpResponse edit(const HttpRequest &request, const QStringList &args);
    HttpResponse remove(const HttpRequest &request, const QStringList &args);
    HttpResponse uploadDownload(const HttpRequest &request, const QStringList &args);
    HttpResponse deleteDownload(const HttpRequest &request, const QStringList &args);
    HttpResponse uploadPreview(const HttpRequest &request, const QStringList &args);
    HttpResponse deletePreview(const HttpRequest &request, const QStringList &args);
    HttpResponse vote(const HttpRequest &request, const QStringList &args);

    /// The item a write names by the path's first id and the request's form. The parts that
    /// repeat the path's ids ("contentid", "previewid") must be there and agree with it; an
    /// upload must carry its file in the part "localfile".
    struct Write
    {
        Record *item = nullptr;
        Form form;
        std::optional<Form::Part> file; ///< of an upload
        int preview = 0;                ///< the preview number of the path, for the preview writes
        std::optional<HttpResponse> failure;
    };
    enum class Upload { None, File };
    Write beginWrite(const HttpRequest &request, const QStringList &args,
                     const QStringList &repeatedIds = {}, Upload upload = Upload::None);
    /// beginWrite() for "content/...preview/ID/N", which also checks that N is 1 to 3.
    Write beginPreviewWrite(const HttpRequest &request, const QStringList &args,
                            Upload upload = Upload::None);
    /// Checks and applies the fields of an add or edit; a failure answer when one is refused.
    std::optional<HttpResponse> applyFields(Record &item, const Form &form) const;
    /// Removes the elements of `item` that match `elements`, and the local files they link to.
    void removeElements(Record &item, const QRegularExpression &elements);

    bool checkItem(const Record &item, const QString &where, QString &error) const;
    void makeFiles(const Record &item);
    Record present(const Record &item) const;
    const Record *find(const QString &id) const;
    Record *find(const QString &id);

    const CatalogueStore &m_catalogue;
    FileStore &m_files;
    std::function<int(const QString &)> m_commentCount;
    QList<Record> m_items;
    Votes m_votes;
    QString m_user;
};

} // namespace SorvaneDemo

#endif
