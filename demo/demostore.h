#ifndef SORVANE_DEMO_DEMOSTORE_H
#define SORVANE_DEMO_DEMOSTORE_H

#include "accountstore.h"
#include "buildstore.h"
#include "cataloguestore.h"
#include "commentstore.h"
#include "communitystore.h"
#include "contentstore.h"
#include "filestore.h"
#include "knowledgebasestore.h"
#include "router.h"
#include "service.h"
#include "socialstore.h"

#include <QString>

namespace LocalOcs {
class OcsServer;
}

namespace SorvaneDemo {

/// The demo store: the data of a data folder, kept in memory, and the OCS answers built from it.
///
/// Every data file is a root element holding records exactly as a provider sends them inside
/// "data" (see record.h), so that the files stay readable. Each service keeps its own records
/// and routes: the catalogue, the content items, the comments and the knowledge base; the file
/// store serves what their links point to. Writes need the account's Basic credentials and
/// change the records in memory only.
class DemoStore
{
public:
    /// The API root below the server's base URL; provider entries point here.
    static QString apiPath();

    DemoStore(const QString &dataDir, const Account &account);

    /// Reads and checks every data file; on failure `error` says which file and why.
    bool load(QString &error);

    /// Download files go out in pieces with this pause between them (see FileStore).
    void setPieceDelay(int milliseconds) { m_files.setPieceDelay(milliseconds); }

    /// Puts the provider file, the start page, the API and the files on `server`, which must
    /// already listen: the answers name its actual base URL. With `verbose` every request is
    /// logged to stderr.
    void install(LocalOcs::OcsServer &server, bool verbose);

private:
    bool loadText(const QString &fileName, QByteArray &text, QString &error) const;
    QByteArray providerFile(const QUrl &baseUrl) const;

    QString m_dataDir;
    Account m_account;
    QByteArray m_providerTemplate;
    QByteArray m_icon;
    FileStore m_files;
    CatalogueStore m_catalogue;
    ContentStore m_content;
    CommentStore m_comments;
    KnowledgeBaseStore m_knowledgeBase;
    CommunityStore m_community;
    BuildStore m_build;
    AccountStore m_accountData;
    SocialStore m_social{m_files, [this](const QString &id) { return m_content.contains(id); }};
    Router m_api;
};

} // namespace SorvaneDemo

#endif
