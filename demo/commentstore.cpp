/*
 * Keeps comment threads and serves reading, adding and voting. A thread belongs to a type, an id
 * and a second id, and its comments nest: the answers to a comment are in its "children" element,
 * so most helpers here recurse. The lookups given to addTarget tell which objects exist, so they
 * have to be registered before load, which refuses threads on unknown objects, and before any
 * request. Comment ids are unique over all threads, which lets vote find a comment by its id
 * alone.
 */
#include "commentstore.h"

#include "form.h"

#include <algorithm>
#include <QDir>

namespace SorvaneDemo {

namespace {

const QString fileName = QStringLiteral("comments.xml");
const QString commentElement = QStringLiteral("comment");
const QString childrenElement = QStringLiteral("children");
constexpr int NewCommentScore = 50;

// The comment types of the protocol; what they refer to is the provider's matter.
bool isKnownType(const QString &type)
{
    static const QStringList types = {QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("7"),
                                      QStringLiteral("8")};
    return types.contains(type);
}

// Makes a missing second id and "0" the same, so both lead to one thread. load and add use it,
// which is why stored threads never have an empty second id.
QString orZero(const QString &id) { return id.isEmpty() ? QStringLiteral("0") : id; }

// Appends each comment followed by its answers: comment 1 with answer 2, then comment 3, gives 1,
// 2, 3. The pointers lead into the given list and are good only until it changes.
void collect(const QList<Record> &comments, QList<const Record *> &into)
{
    for (const Record &comment : comments) {
        into.append(&comment);
        if (const Record *children = comment.child(childrenElement)) {
            collect(children->children, into);
        }
    }
}

// Searches a comment's answers before moving on to the next comment, and gives a pointer through
// which the stored comment can be changed, or null.
Record *find(QList<Record> &comments, const QString &id)
{
    for (Record &comment : comments) {
        if (comment.id() == id) {
            return &comment;
        }
        if (Record *children = comment.child(childrenElement)) {
            if (Record *found = find(children->children, id)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Answers are counted, not written by hand in the data: "childcount" says how many direct
// answers a comment has, and stands before them.
Record present(const Record &comment)
{
    Record shown = comment;
    // A count that is in the data is dropped first, or the comment would be shown with two.
    shown.removeValue(u"childcount");
    const Record *children = comment.child(childrenElement);
    // Counts direct answers only: a comment with two answers, one of which has an answer itself,
    // shows 2, and that answer shows 1.
    const Record count = Record::leaf(QStringLiteral("childcount"),
                                      QString::number(children ? children->children.size() : 0));
    // Stays at the end if there is no "children" element, so the count is then simply the last
    // element.
    qsizetype at = shown.children.size();
    for (qsizetype i = 0; i < shown.children.size(); ++i) {
        Record &child = shown.children[i];
        if (child.name == childrenElement) {
            for (Record &answer : child.children) {
                answer = present(answer);
            }
            at = i;
        }
    }
    // Inserted only after the loop, as an insertion during it would shift the elements still being
    // walked.
    shown.children.insert(at, count);
    return shown;
}

// Mistakes in hand-edited data would otherwise only show as odd answers: "children" may hold
// comments only, and every comment needs a subject or a text.
bool checkComments(const QList<Record> &comments, const QString &where, QString &error)
{
    for (const Record &comment : comments) {
        if (comment.name != commentElement) {
            error = where + QStringLiteral(": unexpected element \"") + comment.name +
                    QStringLiteral("\" among comments");
            return false;
        }
        if (comment.value(u"text").isEmpty() && comment.value(u"subject").isEmpty()) {
            error = where + QStringLiteral(": comment ") + comment.id() +
                    QStringLiteral(" has neither a subject nor a text");
            return false;
        }
        const Record *children = comment.child(childrenElement);
        if (children && !checkComments(children->children, where, error)) {
            return false;
        }
    }
    return true;
}

} // namespace

// Registering a type a second time replaces its lookup. A type without a lookup has no valid
// targets, so load would refuse its threads.
void CommentStore::addTarget(const QString &type, Lookup exists)
{
    m_targets.insert(type, std::move(exists));
}

bool CommentStore::load(const QString &dataDir, QString &error)
{
    const QString path = QDir(dataDir).filePath(fileName);
    QList<Record> threads;
    if (!readRecordList(dataDir, fileName, QStringLiteral("thread"), threads, error)) {
        return false;
    }
    for (const Record &record : std::as_const(threads)) {
        Thread thread{record.attributes.value(QLatin1String("type")).toString(),
                      record.attributes.value(QLatin1String("content")).toString(),
                      orZero(record.attributes.value(QLatin1String("content2")).toString()),
                      record.children};
        // Only whether there is a failure matters here. The answer it holds is meant for a client,
        // so load writes its own message with the file's path.
        if (checkTarget(thread.type, thread.id)) {
            error = path + QStringLiteral(": a thread on type \"%1\" id \"%2\", which the store "
                                          "does not have")
                               .arg(thread.type, thread.id);
            return false;
        }
        if (!checkComments(thread.comments, path, error)) {
            return false;
        }
        m_threads.append(thread);
    }
    // Runs over all threads together, because ids must not repeat even between threads.
    return checkIds(allComments(), path, error);
}

void CommentStore::addRoutes(Router &api, const Account &account)
{
    // Kept for add, which takes the commenting user from it. Only the address is stored, so the
    // account must outlive the store's use, and the store itself must stay in place for the
    // handlers below.
    m_account = &account;
    api.add("GET", QStringLiteral("comments/data/{}/{}/{}"),
            [this](const HttpRequest &request, const QStringList &args) {
                return list(request, args);
            });
    api.add("POST", QStringLiteral("comments/add"),
            account.guard(
                [this](const HttpRequest &request, const QStringList &) { return add(request); }));
    api.add("POST", QStringLiteral("comments/vote/{}"),
            account.guard([this](const HttpRequest &request, const QStringList &args) {
                return vote(request, args.at(0));
            }));
}

// Counts answers at every depth and adds up all threads of the object, whatever their second id:
// threads 7/0 with three comments and 7/5 with two give 5. list, in contrast, shows one thread.
int CommentStore::count(const QString &type, const QString &id) const
{
    QList<const Record *> comments;
    for (const Thread &thread : m_threads) {
        if (thread.type == type && thread.id == id) {
            collect(thread.comments, comments);
        }
    }
    return int(comments.size());
}

// Gives nothing if comments may refer to this object, or else the error to answer with: an invalid
// value for an unknown type, not found for an unknown id.
std::optional<HttpResponse> CommentStore::checkTarget(const QString &type, const QString &id) const
{
    if (!isKnownType(type)) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("unknown comment type \"%1\"; the types are 1 (content), "
                                          "4 (forum), 7 (knowledge base) and 8 (event)")
                               .arg(type));
    }
    // The lookup is empty if the type was never registered, so it is tested before it is called.
    const Lookup exists = m_targets.value(type);
    if (!exists || !exists(id)) {
        return errorAnswer(Status::NotFound,
                           QStringLiteral("nothing of type %1 has the id \"%2\"").arg(type, id));
    }
    return std::nullopt;
}

// An object that exists but has no thread yet gives an empty list, not an error. The second id is
// compared as it comes, so the path needs "0" for a thread without one.
HttpResponse CommentStore::list(const HttpRequest &request, const QStringList &args) const
{
    if (const auto failure = checkTarget(args.at(0), args.at(1))) {
        return *failure;
    }
    QList<Record> comments;
    for (const Thread &thread : m_threads) {
        if (thread.type == args.at(0) && thread.id == args.at(1) && thread.id2 == args.at(2)) {
            comments = thread.comments;
        }
    }
    return listAnswer(comments, request, present);
}

HttpResponse CommentStore::add(const HttpRequest &request)
{
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    const QString type = form.value(QStringLiteral("type"));
    const QString id = form.value(QStringLiteral("content"));
    const QString id2 = orZero(form.value(QStringLiteral("content2")));
    const QString parentId = form.value(QStringLiteral("parent"));
    const QString message = form.value(QStringLiteral("message"));
    if (type.isEmpty() || id.isEmpty() || message.isEmpty()) {
        return errorAnswer(Status::MissingField,
                           QStringLiteral("type, content and message are mandatory"));
    }
    if (const auto failure = checkTarget(type, id)) {
        return *failure;
    }

    // May find nothing, as an object has no thread until its first comment. The thread is then
    // created below.
    auto thread = std::find_if(m_threads.begin(), m_threads.end(), [&](const Thread &t) {
        return t.type == type && t.id == id && t.id2 == id2;
    });
    // An empty parent or "0" means a new top-level comment; anything else must be the id of a
    // comment to answer.
    const bool answer = !parentId.isEmpty() && parentId != QLatin1String("0");
    Record *parent = nullptr;
    if (answer) {
        // Searched in this thread only, so an answer cannot end up under a comment on another
        // object.
        parent = thread == m_threads.end() ? nullptr : find(thread->comments, parentId);
        if (!parent) {
            return errorAnswer(
                Status::NotFound,
                QStringLiteral("the comments of this object have no comment \"%1\"").arg(parentId));
        }
    }

    Record comment;
    comment.name = commentElement;
    // The new id is worked out over all threads, which keeps the rule that checkIds enforces at
    // load.
    comment.children = {
        Record::leaf(QStringLiteral("id"), nextId(allComments())),
        Record::leaf(QStringLiteral("subject"), form.value(QStringLiteral("subject"))),
        Record::leaf(QStringLiteral("text"), message),
        Record::leaf(QStringLiteral("user"), m_account->user()),
        Record::leaf(QStringLiteral("date"), currentTimestamp()),
        Record::leaf(QStringLiteral("score"), QString::number(NewCommentScore)),
    };
    m_votes.startFresh(comment.id());
    if (parent) {
        Record *children = parent->child(childrenElement);
        if (!children) {
            parent->children.append(Record{childrenElement, {}, QString(), {}});
            // Taken after the append, which may move the elements of the list. present counts the
            // answers when the comment is shown, so no count has to be updated here.
            children = &parent->children.last();
        }
        children->children.append(comment);
    } else if (thread != m_threads.end()) {
        thread->comments.append(comment);
    } else {
        m_threads.append({type, id, id2, {comment}});
    }
    return okAnswer({present(comment)});
}

// Hands m_votes the stored comment itself and not a copy. The comment is looked up before the form
// is read, so an unknown id is answered as not found whatever the body holds.
HttpResponse CommentStore::vote(const HttpRequest &request, const QString &id)
{
    Record *comment = findComment(id);
    if (!comment) {
        return notFound("comment", id);
    }
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    return m_votes.apply(*comment, form);
}

// The pointers lead into m_threads, so the result is for use at once and not to be kept over a
// change.
QList<const Record *> CommentStore::allComments() const
{
    QList<const Record *> comments;
    for (const Thread &thread : m_threads) {
        collect(thread.comments, comments);
    }
    return comments;
}

Record *CommentStore::findComment(const QString &id)
{
    for (Thread &thread : m_threads) {
        if (Record *comment = find(thread.comments, id)) {
            return comment;
        }
    }
    return nullptr;
}

} // namespace SorvaneDemo
