/*
 * Keeps forums, topics, events and achievements as in-memory records and answers the API calls on
 * them. load must succeed first, because it checks the links between the lists that the handlers
 * later follow without checking again; addRoutes then stores the account and binds each path to a
 * method. Reading handlers filter a list, copy the matches and shape the copies for the answer,
 * leaving the stored records alone. Writing handlers run behind the account's guard, check the
 * whole form and only then change the lists. Such changes live in memory, as nothing here writes
 * the XML files.
 */
#include "communitystore.h"

#include "form.h"

#include <algorithm>
#include <QDate>
#include <QDir>
#include <QRegularExpression>

namespace SorvaneDemo {

namespace {

const QString forumsFile = QStringLiteral("forums.xml");
const QString topicsFile = QStringLiteral("topics.xml");
const QString eventsFile = QStringLiteral("events.xml");
const QString achievementsFile = QStringLiteral("achievements.xml");
const QString childrenElement = QStringLiteral("children");
// An achievement holds progress in child elements of this name, one per user, told apart by their
// "user" attribute. The text holds a fraction, a step or a step's name; for the type "set" the
// text stays empty and "reached" children name the options.
const QString progressElement = QStringLiteral("userprogress");

// Both word lists serve twice: as the check in load and applyAchievementFields, and joined as the
// text of the refusal. A type added here also needs a branch in setProgress, whose last branch
// treats any type it does not name as a fraction from 0 to 1.
const QStringList typeWords = {QStringLiteral("flowing"), QStringLiteral("stepped"),
                               QStringLiteral("namedsteps"), QStringLiteral("set")};
const QStringList visibilityWords = {QStringLiteral("visible"), QStringLiteral("dependents"),
                                     QStringLiteral("secret")};

// Walks the tree depth first, each forum before its sub-forums: A with children B and C, followed
// by D, gives A, B, C, D. The pointers lead into the lists passed in, so they hold only as long as
// those lists are neither changed nor destroyed.
void collectForums(const QList<Record> &forums, QList<const Record *> &into)
{
    for (const Record &forum : forums) {
        into.append(&forum);
        if (const Record *children = forum.child(childrenElement)) {
            collectForums(children->children, into);
        }
    }
}

// The texts of the `item` children of the list element `list`, in order.
QStringList listValues(const Record &record, QStringView list, QStringView item)
{
    // A missing list element and an empty one both give an empty result, so callers cannot tell
    // them apart and need not test for the element first.
    QStringList values;
    if (const Record *element = record.child(list)) {
        for (const Record &child : element->children) {
            if (child.name == item) {
                values.append(child.text);
            }
        }
    }
    return values;
}

// Sets the list element `list` to one `item` child per value, where it stood or at the end.
void setList(Record &record, const QString &list, const QString &item, const QStringList &values)
{
    // The element is built anew rather than merged, so whatever else the old one held is dropped.
    // Assigning over the existing element keeps its place among the record's children, and an
    // empty `values` still leaves an empty list element behind.
    Record element{list, {}, QString(), {}};
    for (const QString &value : values) {
        element.children.append(Record::leaf(item, value));
    }
    if (Record *existing = record.child(list)) {
        *existing = element;
    } else {
        record.children.append(element);
    }
}

// The values of indexed form fields ("options[0]", "options[1]", ...) in index order: clients
// send them in key order, in which options[10] comes before options[2].
QStringList indexedValues(const Form &form, const QString &key, bool &given)
{
    // The key is escaped so that its characters are matched literally, and the anchors keep out
    // longer names: for the key "options", "options[2]" matches but "myoptions[2]" and "options[]"
    // do not.
    const QRegularExpression pattern(
        QStringLiteral("^%1\\[(\\d+)\\]$").arg(QRegularExpression::escape(key)));
    QList<std::pair<qlonglong, QString>> indexed;
    for (const Form::Part &part : form.parts()) {
        const auto match = pattern.match(part.name);
        if (match.hasMatch() && !part.isFile) {
            // The index is compared as a number, so 2 sorts before 10. An index too large for
            // qlonglong converts to 0 and sorts to the front.
            indexed.append({match.captured(1).toLongLong(), QString::fromUtf8(part.data)});
        }
    }
    // Stable, so that parts with the same index stay in the order they were sent. Indexes only
    // give the order: options[0] and options[5] yield two values with no gap between them.
    std::stable_sort(indexed.begin(), indexed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList values;
    for (const auto &entry : std::as_const(indexed)) {
        values.append(entry.second);
    }
    // Lets the caller tell a form without such fields from one that sent them, even where the
    // values sent are empty texts.
    given = !indexed.isEmpty();
    return values;
}

// A whole number from 0; a failure answer otherwise.
std::optional<HttpResponse> readCount(const QString &field, const QString &text, int &value)
{
    bool ok = false;
    // toInt fails on text that is no number and on one beyond the range of int, and `ok` catches
    // both; the sign needs its own test, as "-3" converts without error. `value` is written even
    // on failure, so it counts only when the answer is null.
    value = text.toInt(&ok);
    if (!ok || value < 0) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("%1 takes a whole number from 0").arg(field));
    }
    return std::nullopt;
}

// Cuts off a time of day before parsing: "2024-05-10T18:00:00" becomes "2024-05-10". Text that
// does not start with such a date gives an invalid QDate, which callers test with isValid.
QDate dayOf(const QString &text) { return QDate::fromString(text.left(10), Qt::ISODate); }

// Taking the list as const gives a const pointer even when the caller is a non-const method, so a
// mere lookup cannot change a record. Null means that no record has the id.
const Record *findIn(const QList<Record> &records, const QString &id)
{
    return findById(records, id);
}

} // namespace

// Reads all four files before checking any links, then stops at the first fault with `error` set.
// The lists may already be filled when it returns false, so a store that failed to load must not
// be used. The content lookup has to be set beforehand, because every achievement is checked
// against it.
bool CommunityStore::load(const QString &dataDir, QString &error)
{
    const QDir dir(dataDir);
    if (!readRecordList(dataDir, forumsFile, QStringLiteral("forum"), m_forums, error) ||
        !readIdentifiedRecords(dataDir, topicsFile, QStringLiteral("topic"), m_topics, error) ||
        !readIdentifiedRecords(dataDir, eventsFile, QStringLiteral("event"), m_events, error) ||
        !readIdentifiedRecords(dataDir, achievementsFile, QStringLiteral("achievement"),
                               m_achievements, error)) {
        return false;
    }
    // Forum ids must be checked across the whole tree, not just the top level, because findForum
    // searches all levels and returns the first match. That is why the forums are read without an
    // id check and flattened here first.
    QList<const Record *> forums;
    collectForums(m_forums, forums);
    if (!checkIds(forums, dir.filePath(forumsFile), error)) {
        return false;
    }
    // as_const keeps the range loop from detaching the implicitly shared list, which would copy it
    // if another list shared its data.
    for (const Record &topic : std::as_const(m_topics)) {
        if (!findForum(topic.value(u"forumId"))) {
            error = dir.filePath(topicsFile) +
                    QStringLiteral(": topic %1 is in forum \"%2\", which the store does not have")
                        .arg(topic.id(), topic.value(u"forumId"));
            return false;
        }
    }
    // events sorts by start day and filters by end day without testing either date, so an event
    // lacking one must be refused here.
    for (const Record &event : std::as_const(m_events)) {
        if (!dayOf(event.value(u"startdate")).isValid() ||
            !dayOf(event.value(u"enddate")).isValid()) {
            error = dir.filePath(eventsFile) +
                    QStringLiteral(": event %1 needs a start and an end date").arg(event.id());
            return false;
        }
    }
    const QString where = dir.filePath(achievementsFile);
    for (const Record &achievement : std::as_const(m_achievements)) {
        const QString content = achievement.value(u"content_id");
        // The lookup is tested before it is called, since calling an empty std::function throws;
        // without one, the first achievement makes the load fail.
        if (!m_contentExists || !m_contentExists(content)) {
            error = where + QStringLiteral(": achievement %1 belongs to content item \"%2\", "
                                           "which the store does not have")
                                .arg(achievement.id(), content);
            return false;
        }
        if (!typeWords.contains(achievement.value(u"type")) ||
            !visibilityWords.contains(achievement.value(u"visibility"))) {
            error = where + QStringLiteral(": achievement %1 has an unknown type or visibility")
                                .arg(achievement.id());
            return false;
        }
        // This runs after the whole list has been read, so an achievement may depend on one that
        // stands further down in the file.
        for (const QString &dependency :
             listValues(achievement, u"dependencies", u"achievement_id")) {
            if (!findIn(m_achievements, dependency)) {
                error = where + QStringLiteral(": achievement %1 depends on \"%2\", which the "
                                               "store does not have")
                                    .arg(achievement.id(), dependency);
                return false;
            }
        }
    }
    return true;
}

// The handlers capture `this`, and the account is kept as a pointer, so the store and the account
// must both stay alive and in place for as long as the router can call them. No handler that uses
// m_account may run before this call has set it.
void CommunityStore::addRoutes(Router &api, const Account &account)
{
    m_account = &account;
    api.add("GET", QStringLiteral("forum/list"),
            [this](const HttpRequest &request, const QStringList &) { return forums(request); });
    api.add("GET", QStringLiteral("forum/topics/list"),
            [this](const HttpRequest &request, const QStringList &) { return topics(request); });
    // Every route that changes something is wrapped in account.guard, while the GET routes are
    // open. A new writing route needs the same wrapping, because the methods themselves do not
    // check who is calling.
    api.add("POST", QStringLiteral("forum/topic/add"),
            account.guard([this](const HttpRequest &request, const QStringList &) {
                return addTopic(request);
            }));
    api.add("GET", QStringLiteral("event/data"),
            [this](const HttpRequest &request, const QStringList &) { return events(request); });
    api.add("GET", QStringLiteral("event/data/{}"),
            [this](const HttpRequest &, const QStringList &args) { return event(args.at(0)); });
    // Both forms lead to the same method; the empty achievement id stands for "all achievements of
    // this content item".
    api.add("GET", QStringLiteral("achievements/content/{}"),
            [this](const HttpRequest &request, const QStringList &args) {
                return achievements(request, args.at(0), QString());
            });
    api.add("GET", QStringLiteral("achievements/content/{}/{}"),
            [this](const HttpRequest &request, const QStringList &args) {
                return achievements(request, args.at(0), args.at(1));
            });
    api.add("POST", QStringLiteral("achievements/content/{}"),
            account.guard([this](const HttpRequest &request, const QStringList &args) {
                return addAchievement(request, args.at(0));
            }));
    // This path alone has "achievement" in the singular, while adding and listing use
    // "achievements"; clients depend on the exact spelling.
    api.add("PUT", QStringLiteral("achievement/content/{}/{}"),
            account.guard([this](const HttpRequest &request, const QStringList &args) {
                return editAchievement(request, args.at(0), args.at(1));
            }));
    // The protocol deletes an achievement below "progress", with the content item's id first;
    // a single id there names the achievement whose progress is reset.
    api.add("DELETE", QStringLiteral("achievements/progress/{}/{}"),
            account.guard([this](const HttpRequest &, const QStringList &args) {
                return deleteAchievement(args.at(0), args.at(1));
            }));
    api.add("POST", QStringLiteral("achievements/progress/{}"),
            account.guard([this](const HttpRequest &request, const QStringList &args) {
                return setProgress(request, args.at(0));
            }));
    api.add("DELETE", QStringLiteral("achievements/progress/{}"),
            account.guard([this](const HttpRequest &, const QStringList &args) {
                return resetProgress(args.at(0));
            }));
}

// --- forums and topics --------------------------------------------------------------------

const Record *CommunityStore::findForum(const QString &id) const
{
    // The flattened list is local, but the pointers in it lead into m_forums, so the result
    // outlives this call. The tree is flattened again for every lookup, which leaves no index to
    // keep in step.
    QList<const Record *> forums;
    collectForums(m_forums, forums);
    const auto found = std::find_if(forums.cbegin(), forums.cend(),
                                    [&id](const Record *forum) { return forum->id() == id; });
    return found == forums.cend() ? nullptr : *found;
}

// The counts are the store's own: "childcount" the direct sub-forums, "topics" the topics of
// the forum itself; both stand before the sub-forums.
Record CommunityStore::presentForum(const Record &forum) const
{
    // Works on a copy and takes off the old counts and children first, so that counts from the
    // file cannot appear beside the computed ones. A forum with sub-forums B and C, where C holds
    // D, gets a childcount of 2, as D is counted in C's own answer. Topics are counted afresh on
    // each call, so a topic just added shows at once.
    Record shown = forum;
    shown.removeValue(u"childcount");
    shown.removeValue(u"topics");
    shown.removeValue(childrenElement);
    const Record *children = forum.child(childrenElement);
    const int topics = int(std::count_if(m_topics.cbegin(), m_topics.cend(), [&](const Record &t) {
        return t.value(u"forumId") == forum.id();
    }));
    shown.children.append(Record::leaf(QStringLiteral("childcount"),
                                       QString::number(children ? children->children.size() : 0)));
    shown.children.append(Record::leaf(QStringLiteral("topics"), QString::number(topics)));
    // The recursion gives sub-forums their own counts at every depth. An empty children element is
    // kept as an empty one, with a childcount of 0.
    if (children) {
        Record presented{childrenElement, {}, QString(), {}};
        for (const Record &child : children->children) {
            presented.children.append(presentForum(child));
        }
        shown.children.append(presented);
    }
    return shown;
}

HttpResponse CommunityStore::forums(const HttpRequest &request) const
{
    // Only the top-level forums are handed over as list entries; the nested ones travel inside
    // them through presentForum.
    return listAnswer(m_forums, request,
                      [this](const Record &forum) { return presentForum(forum); });
}

HttpResponse CommunityStore::topics(const HttpRequest &request) const
{
    // An unknown forum is answered as not found rather than with an empty list, so clients can
    // tell it from a forum without topics. The filter matches this forum only; topics of its
    // sub-forums are not included.
    const QString forum = request.queryValue(QStringLiteral("forum"));
    if (!forum.isEmpty() && !findForum(forum)) {
        return notFound("forum", forum);
    }
    // Trimmed, so that a search of blanks counts as no search. All filters given must hold
    // together: a topic has to be in the forum, match `search` in its subject or content, and
    // match `description` in its content.
    const QString search = request.queryValue(QStringLiteral("search")).trimmed();
    const QString description = request.queryValue(QStringLiteral("description")).trimmed();
    static const QStringList searched = {QStringLiteral("subject"), QStringLiteral("content")};
    QList<Record> matches;
    for (const Record &topic : m_topics) {
        if ((forum.isEmpty() || topic.value(u"forumId") == forum) &&
            (search.isEmpty() || containsText(topic, searched, search)) &&
            (description.isEmpty() ||
             containsText(topic, {QStringLiteral("content")}, description))) {
            matches.append(topic);
        }
    }
    // Topic lists know the newest first and the subjects' order.
    static const SortModes modes = {
        {QStringLiteral("new"), {QStringLiteral("date"), SortKey::Date, true}},
        {QStringLiteral("alpha"), {QStringLiteral("subject"), SortKey::Text, false}},
    };
    return listAnswer(
        matches, request,
        [](const Record &topic) {
            Record shown = topic;
            // Topics from the file may lack the count, whereas addTopic always writes one; filling
            // in 0 on the copy gives both the same shape.
            if (!shown.child(u"comments")) {
                shown.children.append(
                    Record::leaf(QStringLiteral("comments"), QStringLiteral("0")));
            }
            return shown;
        },
        &modes, QStringLiteral("new"));
}

HttpResponse CommunityStore::addTopic(const HttpRequest &request)
{
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    const QString forum = form.value(QStringLiteral("forum"));
    const QString subject = form.value(QStringLiteral("subject"));
    // The subject is trimmed only for this test and is stored as sent, with any blanks around it.
    if (forum.isEmpty() || subject.trimmed().isEmpty()) {
        return errorAnswer(Status::MissingField, QStringLiteral("forum and subject are mandatory"));
    }
    if (!findForum(forum)) {
        return notFound("forum", forum);
    }
    Record topic;
    topic.name = QStringLiteral("topic");
    // The author and the date come from the account and the clock, not from the form, so a client
    // cannot set them. The forum was checked above, which keeps the rule from load that every
    // topic is in an existing forum.
    topic.children = {
        Record::leaf(QStringLiteral("id"), nextId(pointers(m_topics))),
        Record::leaf(QStringLiteral("forumId"), forum),
        Record::leaf(QStringLiteral("user"), m_account->user()),
        Record::leaf(QStringLiteral("date"), currentTimestamp()),
        Record::leaf(QStringLiteral("subject"), subject),
        Record::leaf(QStringLiteral("content"), form.value(QStringLiteral("content"))),
        Record::leaf(QStringLiteral("comments"), QStringLiteral("0")),
    };
    m_topics.append(topic);
    return okAnswer({topic});
}

// --- events -------------------------------------------------------------------------------

HttpResponse CommunityStore::events(const HttpRequest &request) const
{
    const QString search = request.queryValue(QStringLiteral("search")).trimmed();
    const QString country = request.queryValue(QStringLiteral("country")).trimmed();
    const QString startAt = request.queryValue(QStringLiteral("startat"));
    // An absent startat also gives an invalid date, so the text has to be tested too: empty means
    // no filter, while anything else that is no date is refused. With startat 2024-05-10, an event
    // from 05-08 to 05-12 is listed and one that ended on 05-09 is not.
    const QDate from = dayOf(startAt);
    if (!startAt.isEmpty() && !from.isValid()) {
        return errorAnswer(
            Status::InvalidValue,
            QStringLiteral("startat takes a date as 2024-05-10, not \"%1\"").arg(startAt));
    }
    static const QStringList searched = {QStringLiteral("name"), QStringLiteral("description"),
                                         QStringLiteral("city")};
    QList<Record> matches;
    for (const Record &event : m_events) {
        // An event that has begun is still on until its last day.
        if ((search.isEmpty() || containsText(event, searched, search)) &&
            (country.isEmpty() ||
             event.value(u"country").compare(country, Qt::CaseInsensitive) == 0) &&
            (!from.isValid() || dayOf(event.value(u"enddate")) >= from)) {
            matches.append(event);
        }
    }
    // Without a sortmode the list runs from the earliest start; "new" turns it round.
    std::stable_sort(matches.begin(), matches.end(), [](const Record &a, const Record &b) {
        return dayOf(a.value(u"startdate")) < dayOf(b.value(u"startdate"));
    });
    // Start dates can be compared as text, because year, month and day stand in that order at
    // fixed widths.
    static const SortModes modes = {
        {QStringLiteral("new"), {QStringLiteral("startdate"), SortKey::Text, true}},
        {QStringLiteral("alpha"), {QStringLiteral("name"), SortKey::Text, false}},
    };
    // The modes are passed only when the request names one; otherwise the null pointer leaves the
    // order from the sort above in place.
    const bool sorted = !request.queryValue(QStringLiteral("sortmode")).isEmpty();
    return listAnswer(
        matches, request, [](const Record &event) { return event; }, sorted ? &modes : nullptr);
}

HttpResponse CommunityStore::event(const QString &id) const
{
    const Record *event = findIn(m_events, id);
    if (!event) {
        return notFound("event", id);
    }
    return okAnswer({*event});
}

// --- achievements -------------------------------------------------------------------------

Record *CommunityStore::findAchievement(const QString &id) { return findById(m_achievements, id); }

// A null result means the item exists. Each handler with a content id in its path calls this
// first, so an unknown item is reported as such and not as a missing achievement. The lookup must
// be set, as it is called untested.
std::optional<HttpResponse> CommunityStore::checkContent(const QString &contentId) const
{
    if (!m_contentExists(contentId)) {
        return notFound("content item", contentId);
    }
    return std::nullopt;
}

// Turns the stored form into the one clients see. The entry of the user asked for comes back under
// the name "progress", with its text and children but without the "user" attribute; an empty
// `user` gives an answer with no progress at all.
Record CommunityStore::presentAchievement(const Record &achievement, const QString &user) const
{
    Record shown = achievement;
    shown.removeValue(progressElement);
    if (user.isEmpty()) {
        return shown;
    }
    for (const Record &child : achievement.children) {
        if (child.name == progressElement &&
            child.attributes.value(QLatin1String("user")) == user) {
            shown.children.append(
                Record{QStringLiteral("progress"), {}, child.text, child.children});
        }
    }
    return shown;
}

HttpResponse CommunityStore::achievements(const HttpRequest &request, const QString &contentId,
                                          const QString &achievementId) const
{
    if (const auto failure = checkContent(contentId)) {
        return *failure;
    }
    QList<Record> matches;
    for (const Record &achievement : m_achievements) {
        if (achievement.value(u"content_id") == contentId &&
            (achievementId.isEmpty() || achievement.id() == achievementId)) {
            matches.append(achievement);
        }
    }
    // Only a named achievement can be missing; a content item without achievements is answered
    // with an empty list.
    if (!achievementId.isEmpty() && matches.isEmpty()) {
        return errorAnswer(Status::NotFound,
                           QStringLiteral("content item %1 has no achievement \"%2\"")
                               .arg(contentId, achievementId));
    }
    const QString user = request.queryValue(QStringLiteral("user_id"));
    return listAnswer(matches, request, [this, user](const Record &achievement) {
        return presentAchievement(achievement, user);
    });
}

// Makes every check before the first change, so a refusal leaves the record as it was. The caller
// must already have set id and content_id, which the dependency check reads. `creating` makes the
// name mandatory and has both lists written even when none were sent.
std::optional<HttpResponse>
CommunityStore::applyAchievementFields(Record &achievement, const Form &form, bool creating) const
{
    const QString name = form.value(QStringLiteral("name"));
    if (creating && name.trimmed().isEmpty()) {
        return errorAnswer(Status::MissingField, QStringLiteral("name is mandatory"));
    }
    const QString type = form.value(QStringLiteral("type"));
    if (!type.isEmpty() && !typeWords.contains(type)) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("unknown type \"%1\"; the types are %2")
                               .arg(type, typeWords.join(QStringLiteral(", "))));
    }
    const QString visibility = form.value(QStringLiteral("visibility"));
    if (!visibility.isEmpty() && !visibilityWords.contains(visibility)) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("unknown visibility \"%1\"; the words are %2")
                               .arg(visibility, visibilityWords.join(QStringLiteral(", "))));
    }
    for (const QString &field : {QStringLiteral("points"), QStringLiteral("steps")}) {
        // The number is only checked and then dropped; the text is stored as it was sent. An empty
        // text passes, as it stands for "not changed" or, in a new record, for the fallback.
        int value = 0;
        const QString text = form.value(field);
        if (!text.isEmpty()) {
            if (const auto failure = readCount(field, text, value)) {
                return failure;
            }
        }
    }
    bool dependenciesGiven = false;
    const QStringList dependencies =
        indexedValues(form, QStringLiteral("dependencies"), dependenciesGiven);
    for (const QString &dependency : dependencies) {
        // A dependency must exist, belong to the same content item and not be the achievement
        // itself. A new achievement is not yet in m_achievements, so naming its own id already
        // fails the lookup; the id comparison is needed for edits.
        const Record *other = findIn(m_achievements, dependency);
        if (!other || other->value(u"content_id") != achievement.value(u"content_id") ||
            dependency == achievement.id()) {
            return errorAnswer(Status::InvalidValue,
                               QStringLiteral("dependency \"%1\" is no other achievement of "
                                              "this content item")
                                   .arg(dependency));
        }
    }
    bool optionsGiven = false;
    const QStringList options = indexedValues(form, QStringLiteral("options"), optionsGiven);

    // The fields in the order answers list them; an empty text keeps what an edit does not
    // change, as clients send every field.
    const auto set = [&](const QString &field, const QString &fallback) {
        const QString text = form.value(field);
        // With points stored as "50", an empty text keeps "50" and "0" sets it to "0". A new
        // record has no points yet, so an empty text there stores the fallback "0".
        if (!text.isEmpty() || !achievement.child(field)) {
            achievement.setValue(field, text.isEmpty() ? fallback : text);
        }
    };
    set(QStringLiteral("name"), QString());
    set(QStringLiteral("description"), QString());
    set(QStringLiteral("explanation"), QString());
    set(QStringLiteral("points"), QStringLiteral("0"));
    set(QStringLiteral("image"), QString());
    // An empty list cannot be sent as indexed fields, so a form with a "name" field is taken as a
    // full one: if it has no dependencies, they are cleared. A form with only "points" leaves them
    // alone. The options below follow the same rule.
    if (dependenciesGiven || creating || form.has(QStringLiteral("name"))) {
        setList(achievement, QStringLiteral("dependencies"), QStringLiteral("achievement_id"),
                dependencies);
    }
    set(QStringLiteral("visibility"), QStringLiteral("visible"));
    set(QStringLiteral("type"), QStringLiteral("flowing"));
    if (optionsGiven || creating || form.has(QStringLiteral("name"))) {
        setList(achievement, QStringLiteral("options"), QStringLiteral("option"), options);
    }
    set(QStringLiteral("steps"), QStringLiteral("0"));
    return std::nullopt;
}

HttpResponse CommunityStore::addAchievement(const HttpRequest &request, const QString &contentId)
{
    if (const auto failure = checkContent(contentId)) {
        return *failure;
    }
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    Record achievement;
    achievement.name = QStringLiteral("achievement");
    // The id and the content item go in first, because applyAchievementFields compares
    // dependencies against them. The record joins the list only after the fields have passed, so a
    // refused request leaves nothing behind.
    achievement.children = {
        Record::leaf(QStringLiteral("id"), nextId(pointers(m_achievements))),
        Record::leaf(QStringLiteral("content_id"), contentId),
    };
    if (const auto failure = applyAchievementFields(achievement, form, true)) {
        return *failure;
    }
    m_achievements.append(achievement);
    return okAnswer({presentAchievement(achievement, QString())});
}

HttpResponse CommunityStore::editAchievement(const HttpRequest &request, const QString &contentId,
                                             const QString &achievementId)
{
    if (const auto failure = checkContent(contentId)) {
        return *failure;
    }
    Record *achievement = findAchievement(achievementId);
    // The id alone finds the record, so the content item has to be compared as well; an
    // achievement of another item is answered as not found.
    if (!achievement || achievement->value(u"content_id") != contentId) {
        return errorAnswer(Status::NotFound,
                           QStringLiteral("content item %1 has no achievement \"%2\"")
                               .arg(contentId, achievementId));
    }
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    // Checked on a copy, so that a refused edit changes nothing.
    Record edited = *achievement;
    // The copy includes the users' progress elements, so progress survives an edit although the
    // answer leaves it out.
    if (const auto failure = applyAchievementFields(edited, form, false)) {
        return *failure;
    }
    *achievement = edited;
    return okAnswer({presentAchievement(edited, QString())});
}

HttpResponse CommunityStore::deleteAchievement(const QString &contentId,
                                               const QString &achievementId)
{
    if (const auto failure = checkContent(contentId)) {
        return *failure;
    }
    const auto found =
        std::find_if(m_achievements.begin(), m_achievements.end(), [&](const Record &a) {
            return a.id() == achievementId && a.value(u"content_id") == contentId;
        });
    if (found == m_achievements.end()) {
        return errorAnswer(Status::NotFound,
                           QStringLiteral("content item %1 has no achievement \"%2\"")
                               .arg(contentId, achievementId));
    }
    m_achievements.erase(found);
    // What depended on it depends on it no longer.
    for (Record &other : m_achievements) {
        // Without this step the remaining achievements would name an id that no longer exists,
        // which load refuses. The list is rewritten only where something was removed, and
        // removeAll also takes out repeated entries.
        QStringList dependencies = listValues(other, u"dependencies", u"achievement_id");
        if (dependencies.removeAll(achievementId) > 0) {
            setList(other, QStringLiteral("dependencies"), QStringLiteral("achievement_id"),
                    dependencies);
        }
    }
    return okAnswer();
}

// Builds the new entry completely before touching the achievement, so a refused value leaves the
// user's earlier progress in place. The type decides the form: "set" takes any number of options,
// "stepped" a step number, "namedsteps" one option and "flowing" a fraction.
HttpResponse CommunityStore::setProgress(const HttpRequest &request, const QString &achievementId)
{
    Record *achievement = findAchievement(achievementId);
    if (!achievement) {
        return notFound("achievement", achievementId);
    }
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    const QString type = achievement->value(u"type");
    const QStringList options = listValues(*achievement, u"options", u"option");
    Record progress{progressElement, {}, QString(), {}};
    progress.attributes.append(QStringLiteral("user"), m_account->user());
    if (type == QLatin1String("set")) {
        bool given = false;
        QStringList reached = indexedValues(form, QStringLiteral("progress"), given);
        // A client that sends one name as a plain field reached that one.
        if (!given && !form.value(QStringLiteral("progress")).isEmpty()) {
            reached = QStringList{form.value(QStringLiteral("progress"))};
        }
        // One unknown option refuses the whole request. With no progress field at all the loop
        // does not run, and an entry with nothing reached is stored.
        for (const QString &value : reached) {
            if (!options.contains(value)) {
                return errorAnswer(Status::InvalidValue,
                                   QStringLiteral("\"%1\" is not an option of this achievement; "
                                                  "they are %2")
                                       .arg(value, options.join(QStringLiteral(", "))));
            }
            progress.children.append(Record::leaf(QStringLiteral("reached"), value));
        }
    } else {
        const QString value = form.value(QStringLiteral("progress"));
        if (value.isEmpty()) {
            return errorAnswer(Status::MissingField, QStringLiteral("progress is mandatory"));
        }
        bool ok = false;
        if (type == QLatin1String("stepped")) {
            const int step = value.toInt(&ok);
            // The last step itself is allowed: with 5 steps, "5" passes and "6" is refused. If
            // "steps" is missing or no number, toInt gives 0 and only step 0 passes.
            const int steps = achievement->value(u"steps").toInt();
            if (!ok || step < 0 || step > steps) {
                return errorAnswer(Status::InvalidValue,
                                   QStringLiteral("progress takes a step from 0 to %1").arg(steps));
            }
        } else if (type == QLatin1String("namedsteps")) {
            if (!options.contains(value)) {
                return errorAnswer(Status::InvalidValue,
                                   QStringLiteral("progress takes one of %1")
                                       .arg(options.join(QStringLiteral(", "))));
            }
        } else {
            // Progress here is a fraction and not a percentage: "0.75" passes, while "75" is
            // refused for being above 1.
            const double fraction = value.toDouble(&ok);
            if (!ok || fraction < 0 || fraction > 1) {
                return errorAnswer(Status::InvalidValue,
                                   QStringLiteral("progress takes a number from 0 to 1"));
            }
        }
        progress.text = value;
    }
    // Dropping the old entry before appending the new one keeps each user at one entry per
    // achievement; otherwise presentAchievement would show several.
    dropOwnProgress(*achievement);
    achievement->children.append(progress);
    return okAnswer({presentAchievement(*achievement, m_account->user())});
}

void CommunityStore::dropOwnProgress(Record &achievement) const
{
    // remove_if moves the children to keep forward in their order and erase cuts off the rest, so
    // other users' progress and the achievement's fields stay as they were. The method is const
    // because it changes only the record passed in.
    auto &children = achievement.children;
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [this](const Record &child) {
                                      return child.name == progressElement &&
                                             child.attributes.value(QLatin1String("user")) ==
                                                 m_account->user();
                                  }),
                   children.end());
}

HttpResponse CommunityStore::resetProgress(const QString &achievementId)
{
    Record *achievement = findAchievement(achievementId);
    if (!achievement) {
        return notFound("achievement", achievementId);
    }
    // Having no progress to drop is no failure, so repeating the request gives the same answer.
    dropOwnProgress(*achievement);
    return okAnswer();
}

} // namespace SorvaneDemo
