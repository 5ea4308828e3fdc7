#ifndef SORVANE_DEMO_COMMENTSTORE_H
#define SORVANE_DEMO_COMMENTSTORE_H

#include "record.h"
#include "router.h"
#include "service.h"

#include <functional>
#include <optional>
#include <QHash>

namespace SorvaneDemo {

/// The comment service: threads of comments on the store's objects, answers nested in each
/// comment's "children" to any depth, listed page by page, written and voted on behind the
/// account.
///
/// An object is named by a comment type and two ids: type 1 is a content item, 4 a forum,
/// 7 a knowledge-base entry and 8 an event (the second id is 0 for all of them here). The
/// services that own the objects tell the store which ids exist.
class CommentStore
{
public:
    using Lookup = std::function<bool(const QString &id)>;

    /// Objects of `type` exist exactly when `exists` says so; types without a lookup have none.
    void addTarget(const QString &type, Lookup exists);

    /// Reads comments.xml; the targets must have been added, as every thread must name an
    /// existing object.
    bool load(const QString &dataDir, QString &error);
    void addRoutes(Router &api, const Account &account);

    /// The number of comments on an object, answers included.
    int count(const QString &type, const QString &id) const;

private:
    struct Thread
    {
        QString type;
        QString id;
        QString id2;
        QList<Record> comments;
    };

    HttpResponse list(const HttpRequest &request, const QStringList &args) const;
    HttpResponse add(const HttpRequest &request);
    HttpResponse vote(const HttpRequest &request, const QString &id);
    /// Checks the object a request names; a failure answer, or a null one when it exists.
    std::optional<HttpResponse> checkTarget(const QString &type, const QString &id) const;
    QList<const Record *> allComments() const;
    Record *findComment(const QString &id);

    QHash<QString, Lookup> m_targets;
    QList<Thread> m_threads;
    const Account *m_account = nullptr;
    Votes m_votes;
};

} // namespace SorvaneDemo

#endif
