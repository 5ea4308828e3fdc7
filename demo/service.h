#ifndef SORVANE_DEMO_SERVICE_H
#define SORVANE_DEMO_SERVICE_H

#include "form.h"
#include "record.h"
#include "router.h"

#include <functional>
#include <optional>
#include <QHash>
#include <QString>

namespace SorvaneDemo {

/// The OCS status codes of the store's answers. Reads and writes alike answer an id that names
/// nothing with NotFound; writes tell a missing mandatory field from a value they cannot take.
namespace Status {
constexpr int Ok = 100;
constexpr int NotFound = 101;
constexpr int MissingField = 102;
constexpr int InvalidValue = 103;
constexpr int NotAuthorized = 997;
} // namespace Status

/// A successful OCS answer holding `records` in its data section.
HttpResponse okAnswer(const QList<Record> &records = {});
/// An OCS failure: HTTP 200 with the status code and message in the envelope, as OCS servers
/// answer everything the protocol itself describes.
HttpResponse errorAnswer(int statusCode, const QString &message);

/// NotFound for an id that names nothing: "no <what> has the id "<id>"".
HttpResponse notFound(const char *what, const QString &id);

/// Reads the form of a write into `form`; the answer to give instead when the body is malformed.
std::optional<HttpResponse> readForm(const HttpRequest &request, Form &form);

/// A member function of `store` as a route handler.
template<class Store, class Member> Router::Handler routeHandler(Store *store, Member handler)
{
    return [store, handler](const HttpRequest &request, const QStringList &args) {
        return (store->*handler)(request, args);
    };
}

/// The current time as OCS providers write dates: ISO 8601 with the local UTC offset.
QString currentTimestamp();

/// Case-insensitive search of `text` in the values of the `elements` of a record.
bool containsText(const Record &record, const QStringList &elements, const QString &text);

/// One order a list can be sorted in, named by a "sortmode" word. Ties keep the id order, so
/// that paging through a sorted list never shows a record twice.
struct SortKey
{
    enum Kind { Text, Number, Date };
    QString element;
    Kind kind = Text;
    bool descending = false;
};
using SortModes = QHash<QString, SortKey>;

/// The four "sortmode" words of OCS lists: "new" (latest "changed" first), "alpha" (by name),
/// "high" (best score first) and "down" (most `downloadsElement` first; like "new" for lists
/// without downloads, when it is empty).
SortModes sortModes(const QString &downloadsElement);

using Presenter = std::function<Record(const Record &)>;

/// The answer to a list request: `records` sorted by the request's "sortmode" (when `modes` is
/// given; `defaultMode` when the request names none), cut to the page that "page" (counted from
/// 0) and "pagesize" (10 by default, 100 at most) ask for, each record shown through `present`;
/// "totalitems" and "itemsperpage" of the meta section tell the client how many pages there are.
HttpResponse listAnswer(QList<Record> records, const HttpRequest &request, const Presenter &present,
                        const SortModes *modes = nullptr, const QString &defaultMode = QString());

/// Scores are 0 to 100; a vote moves a record's "score" to the mean of all votes cast for it.
/// A score from the data files stands for a few earlier votes, so that one vote moves it a
/// little, not all the way.
class Votes
{
public:
    /// Casts the "vote" field of `form` (0 to 100, or the words "good" and "bad" of older
    /// clients) for `record` and gives the answer to the vote request.
    HttpResponse apply(Record &record, const Form &form);
    /// A record made by a write has no votes behind its score yet.
    void startFresh(const QString &id) { m_counts.insert(id, 0); }

private:
    QHash<QString, int> m_counts; ///< by record id
};

/// The one account the store knows. Writes demand its credentials by HTTP Basic
/// authentication; reads are open to everyone.
class Account
{
public:
    Account(const QString &user, const QString &password);

    const QString &user() const { return m_user; }

    /// `handler` behind the account: requests without its credentials get 401 with a Basic
    /// challenge, so that a client that holds credentials answers it and sends them.
    Router::Handler guard(Router::Handler handler) const;

private:
    bool accepts(const HttpRequest &request) const;

    QString m_user;
    QByteArray m_credentials;
};

} // namespace SorvaneDemo

#endif
