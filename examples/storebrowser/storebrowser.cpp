/*
 * Connects a QML store page to a content provider: it turns the provider's answers into maps,
 * lists and status texts and signals each change. Reading the providers file leads to
 * useProvider(), which requests the categories and starts a first search; openItem() then fills
 * m_item, to which comments, votes and downloads refer. Requests made through toFuture() finish
 * later, either in a continuation that updates the members and emits a change signal or in a
 * failure handler that puts the reason into a status text. The user may have moved on by then, so
 * continuations that need the item's id capture it instead of relying on m_item.
 */
#include "storebrowser.h"

#include <Sorvane/Category>
#include <Sorvane/Comment>
#include <Sorvane/DownloadItem>
#include <Sorvane/jobfuture.h>

#include <memory>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlApplicationEngine>

using namespace Sorvane;

namespace {

// Answers nest to any depth; the page shows them as one list, each indented by its depth.
void flatten(const QList<Comment> &comments, int depth, QVariantList &out)
{
    // Walks the tree parent first, so an answer directly follows the comment it belongs to. A
    // thread A with answer B, followed by a thread C, gives A at depth 0, B at 1 and C at 0.
    // Entries are appended to `out`, so the caller empties it first.
    for (const Comment &comment : comments) {
        out.append(QVariantMap{
            {QStringLiteral("id"), comment.id()},
            {QStringLiteral("subject"), comment.subject()},
            {QStringLiteral("text"), comment.text()},
            {QStringLiteral("user"), comment.user()},
            {QStringLiteral("date"), comment.date().toLocalTime().toString(Qt::ISODate)},
            {QStringLiteral("depth"), depth},
        });
        flatten(comment.children(), depth + 1, out);
    }
}

// Prefers the provider's own message and falls back to the status string when that is empty; the
// numeric code is added in both cases.
QString describe(const Metadata &metadata)
{
    const QString text =
        metadata.message().isEmpty() ? metadata.statusString() : metadata.message();
    return QStringLiteral("%1 (status %2)").arg(text).arg(metadata.statusCode());
}

} // namespace

StoreBrowser::StoreBrowser(const QUrl &providersFile, const QDir &downloads, QObject *parent)
    : QObject(parent), m_downloads(downloads)
{
    // Both handlers are connected before addProviderFile() so that no announcement can be missed.
    // The first provider with a content service is taken; once useProvider() has made m_provider
    // valid, later ones are ignored.
    connect(&m_manager, &ProviderManager::providerAdded, this, [this](const Provider &provider) {
        if (!m_provider.isValid() && provider.hasContentService()) {
            useProvider(provider);
        }
    });
    connect(&m_manager, &ProviderManager::failedToLoad, this, [this](const QUrl &file) {
        setStatus(tr("Cannot read the providers file %1").arg(file.toString()));
    });
    setStatus(tr("Reading %1").arg(providersFile.toString()));
    m_manager.addProviderFile(providersFile);
}

void StoreBrowser::show(QQmlApplicationEngine &engine)
{
    // Initial properties are applied while the root object is created, so they have to be set
    // before load().
    engine.setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(this)}});
    engine.load(QUrl(QStringLiteral("qrc:/storebrowser/Main.qml")));
}

bool StoreBrowser::isReady() const { return m_provider.isValid(); }

QString StoreBrowser::providerName() const { return m_provider.name(); }

QString StoreBrowser::status() const { return m_status; }

QVariantList StoreBrowser::categories() const
{
    QVariantList list;
    for (const Category &category : m_categories) {
        // Shows the display name where there is one and the plain name otherwise.
        list.append(QVariantMap{{QStringLiteral("id"), category.id()},
                                {QStringLiteral("name"), category.displayName().isEmpty()
                                                             ? category.name()
                                                             : category.displayName()}});
    }
    return list;
}

ListModel *StoreBrowser::contents() { return &m_contents; }

QVariantMap StoreBrowser::item() const
{
    // With no item open, as before the first openItem() or after closeItem(), the page gets an
    // empty map.
    if (!m_item.isValid()) {
        return QVariantMap();
    }
    QVariantList downloads;
    for (const DownloadDescription &download : m_item.downloadUrlDescriptions()) {
        // The size is looked up as an attribute with the download's number at its end: download 2
        // reads "downloadsize2".
        const QString number = QString::number(download.id());
        downloads.append(QVariantMap{
            {QStringLiteral("number"), download.id()},
            {QStringLiteral("name"), download.name()},
            {QStringLiteral("size"), m_item.attribute(QStringLiteral("downloadsize") + number)},
        });
    }
    return QVariantMap{
        {QStringLiteral("id"), m_item.id()},
        {QStringLiteral("name"), m_item.name()},
        {QStringLiteral("summary"), m_item.summary()},
        {QStringLiteral("description"), m_item.description()},
        {QStringLiteral("version"), m_item.version()},
        {QStringLiteral("author"), m_item.author()},
        {QStringLiteral("rating"), m_item.rating()},
        {QStringLiteral("downloadCount"), m_item.downloads()},
        {QStringLiteral("preview"), QUrl(m_item.previewPicture(QStringLiteral("1")))},
        {QStringLiteral("downloads"), downloads},
    };
}

QVariantList StoreBrowser::comments() const { return m_comments; }

double StoreBrowser::downloadProgress() const { return m_downloadProgress; }

QString StoreBrowser::downloadStatus() const { return m_downloadStatus; }

QString StoreBrowser::downloadedFile() const { return m_downloadedFile; }

QString StoreBrowser::user() const { return m_user; }

QString StoreBrowser::accountStatus() const { return m_accountStatus; }

void StoreBrowser::useProvider(const Provider &provider)
{
    m_provider = provider;
    Q_EMIT readyChanged();
    setStatus(tr("Connected to %1").arg(provider.name()));
    toFuture(m_provider.requestCategories())
        .then(this,
              [this](const QList<Category> &categories) {
                  m_categories = categories;
                  Q_EMIT categoriesChanged();
              })
        .onFailed(this, [this](const JobFailure &failure) {
            setStatus(tr("No categories: %1").arg(describe(failure.metadata())));
        });
    // Does not wait for the categories: the empty text and category id ask for the newest items
    // without a filter, so the list does not depend on the category request succeeding.
    search(QString(), QString());
}

void StoreBrowser::setStatus(const QString &status)
{
    // Setting the same text again emits nothing, which spares the page a needless update.
    if (m_status != status) {
        m_status = status;
        Q_EMIT statusChanged();
    }
}

void StoreBrowser::search(const QString &text, const QString &categoryId)
{
    QList<Category> categories;
    // The request only has an id to go by, so a Category carrying nothing else is built for it. An
    // empty id leaves the list empty, meaning no restriction by category.
    if (!categoryId.isEmpty()) {
        Category category;
        category.setId(categoryId);
        categories.append(category);
    }
    Provider provider = m_provider;
    // The operation outlives this call, so it captures copies of the provider, the categories and
    // the text. It is given pages of 12 items, and reload() comes after it is set so that the list
    // is fetched with the new search.
    m_contents.setOperation(
        [provider, categories, text](int page, int pageSize) mutable {
            return provider.searchContents(categories, text, Provider::SortNewest, uint(page),
                                           uint(pageSize));
        },
        12);
    m_contents.reload();
}

QUrl StoreBrowser::previewOf(const QVariant &record) const
{
    const Content content = record.value<Content>();
    // Uses the small picture where the item has one and the full preview otherwise.
    const QString small = content.smallPreviewPicture(QStringLiteral("1"));
    return QUrl(small.isEmpty() ? content.previewPicture(QStringLiteral("1")) : small);
}

void StoreBrowser::openItem(const QString &id)
{
    toFuture(m_provider.requestContent(id))
        .then(this,
              [this, id](const Content &content) {
                  // m_item is replaced before loadComments() is called, because the comments'
                  // continuation compares its id with the one requested. A failed request changes
                  // only the status, so the item already open stays.
                  m_item = content;
                  m_downloadProgress = 0;
                  m_downloadStatus.clear();
                  Q_EMIT downloadChanged();
                  Q_EMIT itemChanged();
                  loadComments(id);
              })
        .onFailed(this, [this](const JobFailure &failure) {
            setStatus(tr("Cannot open the item: %1").arg(describe(failure.metadata())));
        });
}

void StoreBrowser::closeItem()
{
    // An empty Content makes item() return an empty map, and comments still on their way for the
    // old item are dropped by the id check in loadComments(). A running download goes on, since
    // saveDownload() does not use m_item.
    m_item = Content();
    m_comments.clear();
    Q_EMIT itemChanged();
    Q_EMIT commentsChanged();
}

void StoreBrowser::loadComments(const QString &id)
{
    // allPages() gathers the threads in pages of 50, so the continuation receives them all as one
    // list.
    auto *job = allPages(
        [provider = m_provider, id](int page, int pageSize) mutable {
            return provider.requestComments(Comment::CommentType1, id, QStringLiteral("0"), page,
                                            pageSize);
        },
        50);
    toFuture(job)
        .then(this,
              [this, id](const QList<Comment> &threads) {
                  // The user may have opened another item or closed this one while the pages were
                  // loading; without this check the old item's comments would appear under the new
                  // one.
                  if (m_item.id() != id) {
                      return;
                  }
                  m_comments.clear();
                  flatten(threads, 0, m_comments);
                  Q_EMIT commentsChanged();
              })
        .onFailed(this, [this](const JobFailure &failure) {
            setStatus(tr("No comments: %1").arg(describe(failure.metadata())));
        });
}

void StoreBrowser::download(int number)
{
    // One transfer at a time: while m_download is set, further calls do nothing.
    if (m_download) {
        return;
    }
    const QString id = m_item.id();
    m_downloadStatus = tr("Asking for the download link");
    m_downloadProgress = 0;
    Q_EMIT downloadChanged();
    toFuture(m_provider.downloadLink(id, QString::number(number)))
        .then(this,
              [this, id, number](const DownloadItem &link) {
                  // The name given in the item's download description is preferred; without one,
                  // the last part of the link's path is used.
                  const QString fileName = m_item.downloadUrlDescription(number).name().isEmpty()
                                               ? link.url().fileName()
                                               : m_item.downloadUrlDescription(number).name();
                  m_download = m_network.get(QNetworkRequest(link.url()));
                  m_downloadStatus = tr("Downloading %1").arg(fileName);
                  Q_EMIT downloadChanged();
                  saveDownload(m_download, fileName);
              })
        .onFailed(this, [this](const JobFailure &failure) {
            m_downloadStatus = tr("No download link: %1").arg(describe(failure.metadata()));
            Q_EMIT downloadChanged();
        });
}

void StoreBrowser::saveDownload(QNetworkReply *reply, const QString &fileName)
{
    // The name comes from the provider: only its last part is used, inside the downloads folder.
    const QString safeName = QFileInfo(fileName).fileName();
    // The handlers below share ownership of the file, which keeps it open after this function
    // returns. A name without a last part, such as "themes/", is saved as "download". Opening with
    // WriteOnly empties an existing file of the same name.
    auto file = std::make_shared<QFile>(
        m_downloads.filePath(safeName.isEmpty() ? QStringLiteral("download") : safeName));
    if (!file->open(QIODevice::WriteOnly)) {
        m_downloadStatus = tr("Cannot write %1").arg(file->fileName());
        Q_EMIT downloadChanged();
        // abort() makes the reply emit finished(), but the handler below is not connected yet, so
        // the "Cannot write" status is not overwritten.
        reply->abort();
        reply->deleteLater();
        return;
    }
    connect(reply, &QNetworkReply::readyRead, this,
            [reply, file] { file->write(reply->readAll()); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // The total is -1 when the server does not announce a size; progress then stays at 0 until
        // the end. Otherwise it is a fraction: 512 of 2048 bytes give 0.25.
        m_downloadProgress = total > 0 ? double(received) / double(total) : 0;
        Q_EMIT downloadChanged();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, file] {
        // Takes whatever is still buffered in the reply before the file is closed.
        file->write(reply->readAll());
        file->close();
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            // A failed transfer may have written part of the data, so the incomplete file is
            // removed.
            file->remove();
            m_downloadStatus = tr("Download failed: %1").arg(reply->errorString());
        } else {
            // Set explicitly because a download of unknown size has reported 0 until now.
            m_downloadProgress = 1;
            m_downloadedFile = file->fileName();
            m_downloadStatus = tr("Saved %1").arg(file->fileName());
        }
        Q_EMIT downloadChanged();
    });
}

void StoreBrowser::login(const QString &user, const QString &password)
{
    m_accountStatus = tr("Checking the account");
    Q_EMIT accountChanged();
    toFuture(m_provider.checkLogin(user, password))
        .then(this,
              [this, user, password](const Metadata &) {
                  // Kept only once the provider accepted it; later votes and comments use it.
                  m_provider.saveCredentials(user, password);
                  // Changes only on success, so a refused login leaves the previous user and
                  // credentials in place.
                  m_user = user;
                  m_accountStatus = tr("Logged in as %1").arg(user);
                  Q_EMIT accountChanged();
              })
        .onFailed(this, [this](const JobFailure &failure) {
            m_accountStatus = tr("Login refused: %1").arg(describe(failure.metadata()));
            Q_EMIT accountChanged();
        });
}

void StoreBrowser::vote(int rating)
{
    const QString id = m_item.id();
    // The rating is clamped before the cast, since a negative number would become a huge unsigned
    // one: -5 is sent as 0 and 130 as 100.
    toFuture(m_provider.voteForContent(id, uint(qBound(0, rating, 100))))
        .then(this,
              [this, id, rating](const Metadata &) {
                  m_accountStatus = tr("Voted %1 on %2").arg(rating).arg(m_item.name());
                  Q_EMIT accountChanged();
                  // Fetches the item again so that the page shows the provider's current rating;
                  // this reloads the comments too.
                  openItem(id);
              })
        .onFailed(this, [this](const JobFailure &failure) {
            m_accountStatus = tr("Vote refused: %1").arg(describe(failure.metadata()));
            Q_EMIT accountChanged();
        });
}

void StoreBrowser::comment(const QString &parentId, const QString &subject, const QString &message)
{
    const QString id = m_item.id();
    toFuture(m_provider.addNewComment(Comment::CommentType1, id, QStringLiteral("0"), parentId,
                                      subject, message))
        .then(this,
              [this, id](const Comment &) {
                  m_accountStatus = tr("Comment sent");
                  Q_EMIT accountChanged();
                  // Reloads all the threads instead of inserting the new comment, so that
                  // flatten() places it and gives it its depth.
                  loadComments(id);
              })
        .onFailed(this, [this](const JobFailure &failure) {
            m_accountStatus = tr("Comment refused: %1").arg(describe(failure.metadata()));
            Q_EMIT accountChanged();
        });
}
