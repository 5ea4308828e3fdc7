/*
 * Shared steps of answering OCS requests: building answers, sorting and paging lists, folding
 * votes into scores and checking credentials. listAnswer() sorts the whole list first, then cuts
 * out the page and passes just those records through the Presenter. Bad input comes back as a
 * ready response from errorAnswer(). Votes keeps a count per record id between calls, and
 * Account::guard() wraps a handler so that it runs only after accepts() has agreed.
 */
#include "service.h"

#include <algorithm>
#include <limits>
#include <QDateTime>

namespace SorvaneDemo {

namespace {

constexpr int DefaultPageSize = 10;
constexpr int MaxPageSize = 100;

// How many votes a score from the data files stands for: enough that one vote moves it a
// little, not all the way.
constexpr int VotesBehindDataScores = 10;

// An absent or empty item takes the default; anything else must be a number from 0.
bool readNumber(const HttpRequest &request, const QString &key, int &number)
{
    const QString text = request.queryValue(key);
    if (text.isEmpty()) {
        // `number` stays as the caller set it, so the caller has to put the default there first.
        return true;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt() also fails on a number too large for an int, so "99999999999" is refused and not
    // wrapped round.
    if (!ok || value < 0) {
        return false;
    }
    number = value;
    return true;
}

// The sort position of one record under one key, computed once per record.
struct Sortable
{
    Record record;
    QString text;
    qint64 number = 0;
    qlonglong id = 0;
};

Sortable sortable(const Record &record, const SortKey &key)
{
    Sortable s{record, QString(), 0, record.id().toLongLong()};
    const QString value = record.value(key.element);
    switch (key.kind) {
    case SortKey::Text:
        s.text = value;
        break;
    case SortKey::Number:
        // A missing value or one that is not a whole number counts as 0.
        s.number = value.toLongLong();
        break;
    case SortKey::Date: {
        const QDateTime date = QDateTime::fromString(value, Qt::ISODate);
        // A missing or unreadable date gets the smallest number there is, which puts the record
        // last when the newest come first.
        s.number = date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        break;
    }
    }
    return s;
}

void sortRecords(QList<Record> &records, const SortKey &key)
{
    QList<Sortable> keyed;
    keyed.reserve(records.size());
    for (const Record &record : std::as_const(records)) {
        keyed.append(sortable(record, key));
    }
    // Equal keys fall back to the ascending id, also in a descending sort. Ids that are not
    // numbers are all 0 here, and the stable sort keeps such records in their incoming order. This
    // gives the same order on each request, so that pages of an unchanged list neither overlap nor
    // skip records.
    std::stable_sort(keyed.begin(), keyed.end(), [&key](const Sortable &a, const Sortable &b) {
        const int order = key.kind == SortKey::Text
                              ? a.text.compare(b.text, Qt::CaseInsensitive)
                              : (a.number < b.number ? -1 : (a.number > b.number ? 1 : 0));
        if (order != 0) {
            return key.descending ? order > 0 : order < 0;
        }
        return a.id < b.id;
    });
    records.clear();
    for (const Sortable &s : std::as_const(keyed)) {
        records.append(s.record);
    }
}

} // namespace

HttpResponse okAnswer(const QList<Record> &records)
{
    return HttpResponse::ocs(writeRecords(records), Status::Ok);
}

HttpResponse notFound(const char *what, const QString &id)
{
    return errorAnswer(Status::NotFound,
                       QStringLiteral("no %1 has the id \"%2\"").arg(QLatin1String(what), id));
}

// An empty optional means success: `form` is filled and the caller goes on. Otherwise the caller
// has a response to send back.
std::optional<HttpResponse> readForm(const HttpRequest &request, Form &form)
{
    QString error;
    if (!form.read(request, error)) {
        return errorAnswer(Status::InvalidValue, error);
    }
    return std::nullopt;
}

HttpResponse errorAnswer(int statusCode, const QString &message)
{
    return HttpResponse::ocs(QByteArray(), statusCode, message.toUtf8());
}

QString currentTimestamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Qt writes a plain local time in ISO format without its offset. Converted to a fixed offset,
    // the same moment is written with one, such as "+02:00".
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
}

bool containsText(const Record &record, const QStringList &elements, const QString &text)
{
    // One matching element is enough; a missing one is searched as empty text.
    return std::any_of(elements.cbegin(), elements.cend(), [&](const QString &element) {
        return record.value(element).contains(text, Qt::CaseInsensitive);
    });
}

// With an empty `downloadsElement`, "down" remains a known mode and sorts like "new", so a client
// asking for it gets a list and not an error.
SortModes sortModes(const QString &downloadsElement)
{
    const SortKey newest{QStringLiteral("changed"), SortKey::Date, true};
    return {
        {QStringLiteral("new"), newest},
        {QStringLiteral("alpha"), {QStringLiteral("name"), SortKey::Text, false}},
        {QStringLiteral("high"), {QStringLiteral("score"), SortKey::Number, true}},
        {QStringLiteral("down"),
         downloadsElement.isEmpty() ? newest : SortKey{downloadsElement, SortKey::Number, true}},
    };
}

// `records` is taken by value because sorting reorders it. With null `modes` the records keep
// their incoming order and any sortmode in the request is ignored.
HttpResponse listAnswer(QList<Record> records, const HttpRequest &request, const Presenter &present,
                        const SortModes *modes, const QString &defaultMode)
{
    if (modes) {
        QString mode = request.queryValue(QStringLiteral("sortmode"));
        if (mode.isEmpty()) {
            mode = defaultMode;
        }
        // `defaultMode` has to be a key of `modes` too, or a request without a sortmode ends in
        // the error below.
        const auto key = modes->constFind(mode);
        if (key == modes->constEnd()) {
            QStringList words = modes->keys();
            words.sort();
            return errorAnswer(Status::InvalidValue,
                               QStringLiteral("unknown sortmode \"%1\"; this list knows %2")
                                   .arg(mode, words.join(QStringLiteral(", "))));
        }
        sortRecords(records, *key);
    }

    int page = 0;
    int pageSize = DefaultPageSize;
    if (!readNumber(request, QStringLiteral("page"), page) ||
        !readNumber(request, QStringLiteral("pagesize"), pageSize)) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("page and pagesize take numbers from 0"));
    }
    // As OCS servers do, a page size of 0 takes the default and a large one is cut down; the
    // meta section tells the client the size it got.
    pageSize = pageSize == 0 ? DefaultPageSize : qMin(pageSize, MaxPageSize);

    QList<Record> shown;
    // Pages count from 0: page 2 of size 10 over 25 records starts at 20 and shows five. A page
    // past the end gives an empty list with status Ok. The product is taken in 64 bits because a
    // large page number times the size can exceed an int.
    const qint64 first = qint64(page) * pageSize;
    for (qint64 i = first; i < records.size() && i < first + pageSize; ++i) {
        shown.append(present(records.at(i)));
    }
    // The total is that of the whole list and not of this page, so a client can work out how many
    // pages there are.
    return HttpResponse::ocs(writeRecords(shown), Status::Ok, QByteArray(), int(records.size()),
                             pageSize);
}

// Changes the score in `record` itself, as a running mean in which each earlier vote weighs as
// much as the new one. On an error neither the record nor the count is touched.
HttpResponse Votes::apply(Record &record, const Form &form)
{
    const QString text = form.value(QStringLiteral("vote"));
    if (text.isEmpty()) {
        return errorAnswer(Status::MissingField, QStringLiteral("vote is mandatory"));
    }
    bool ok = true;
    // The two words skip toInt(), so `ok` keeps its initial true for them.
    const int vote = text == QLatin1String("good")  ? 100
                     : text == QLatin1String("bad") ? 0
                                                    : text.toInt(&ok);
    if (!ok || vote < 0 || vote > 100) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("vote takes a number from 0 to 100"));
    }
    auto count = m_counts.find(record.id());
    if (count == m_counts.end()) {
        count = m_counts.insert(record.id(), VotesBehindDataScores);
    }
    const qint64 score = record.value(u"score").toInt();
    // Adding half the divisor rounds to the nearest whole number. A score of 80 with a count of 10
    // and a vote of 100 gives (800 + 100 + 5) / 11 = 82.
    record.setValue(QStringLiteral("score"),
                    QString::number((score * *count + vote + (*count + 1) / 2) / (*count + 1)));
    // Raised only after the score was worked out with the old count; the next vote is then one of
    // twelve and no longer one of eleven.
    ++*count;
    return okAnswer();
}

// Joined with a colon as Basic authentication does, so accepts() can compare in one step. The user
// name must not contain a colon: "a:b" with "c" would equal "a" with "b:c".
Account::Account(const QString &user, const QString &password)
    : m_user(user), m_credentials((user + QLatin1Char(':') + password).toUtf8())
{}

bool Account::accepts(const HttpRequest &request) const
{
    const QByteArray authorization = request.header("Authorization").trimmed();
    const qsizetype space = authorization.indexOf(' ');
    // An empty value has no space, which gives -1 and is refused here. The scheme name is matched
    // in any case, as HTTP asks.
    if (space <= 0 || authorization.left(space).compare("Basic", Qt::CaseInsensitive) != 0) {
        return false;
    }
    // Strict decoding: a character outside the Base64 alphabet makes the result false, where the
    // default would skip it.
    const auto decoded = QByteArray::fromBase64Encoding(authorization.mid(space + 1).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    return decoded && *decoded == m_credentials;
}

Router::Handler Account::guard(Router::Handler handler) const
{
    // The lambda keeps a pointer to this Account, so the Account must stay alive and in place as
    // long as the returned handler can be called.
    return
        [this, handler = std::move(handler)](const HttpRequest &request, const QStringList &args) {
            if (accepts(request)) {
                return handler(request, args);
            }
            HttpResponse response = errorAnswer(
                Status::NotAuthorized, QStringLiteral("this request needs the credentials of an "
                                                      "account of the store"));
            // errorAnswer() is given only the OCS code, so the HTTP status is set here. Together
            // with the header below it tells a client to repeat the request with Basic
            // credentials.
            response.status = 401;
            response.header("WWW-Authenticate", "Basic realm=\"Sorvane Demo Store\"");
            return response;
        };
}

} // namespace SorvaneDemo
