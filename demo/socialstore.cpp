/*
 * Answers the social requests of an OCS store: persons, friendships, invitations, fans, messages
 * and activities, kept in memory and seen from one account. load() reads the data files, persons
 * first because the others name persons, and then gives the data's own person the account's name.
 * addRoutes() ties request paths to member functions and puts the account's own requests behind
 * its credentials. The handlers check their input, look things up by id, change the lists in place
 * and answer with copies, in which local avatar and link paths have been made absolute.
 */
#include "socialstore.h"

#include "filestore.h"

#include <algorithm>
#include <cmath>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

namespace SorvaneDemo {

namespace {

// The person of the data files that stands for the account.
const QString accountInData = QStringLiteral("demo");

// What the store refuses because of what it already holds: a second invitation, a friendship
// or fan that exists, a login that is taken, a login and password that do not match.
constexpr int Refused = 104;

// Activity texts are short, as on the protocol's servers.
constexpr qsizetype MaxActivityLength = 400;

// The mean radius of the Earth taken as a sphere. The real Earth is slightly flattened, so
// distances computed with it can be off by about half a percent.
constexpr double EarthRadiusKm = 6371.0;
constexpr double Pi = 3.14159265358979323846;

QString dataPath(const QString &dataDir, const QString &fileName)
{
    return QDir(dataDir).filePath(fileName);
}

QString personId(const Record &person) { return person.value(u"personid"); }

// A number of the form or query; false when the text is empty or not a number in the range.
bool readDegrees(const QString &text, double limit, double &degrees)
{
    bool ok = false;
    degrees = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(degrees) && std::abs(degrees) <= limit;
}

// Great-circle distance by the haversine formula, which stays accurate for points close together.
// One degree of latitude along a meridian, from 0,0 to 1,0, gives 6371 * Pi / 180, about 111.2 km.
// The sines are squared, so a longitude difference across the 180 degree line needs no wrapping:
// 179 to -179 comes out as two degrees.
double distanceKm(double lat1, double lon1, double lat2, double lon2)
{
    const auto radians = [](double degrees) { return degrees * Pi / 180.0; };
    const double dLat = radians(lat2 - lat1);
    const double dLon = radians(lon2 - lon1);
    const double a =
        std::sin(dLat / 2) * std::sin(dLat / 2) +
        std::cos(radians(lat1)) * std::cos(radians(lat2)) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root just above 1 for points on opposite sides of the globe, where
    // asin() would give NaN and upset the sorting by distance. With the cap the largest result is
    // Pi * 6371, about 20015 km.
    return 2 * EarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

HttpResponse noPerson(const QString &id)
{
    return errorAnswer(Status::NotFound, QStringLiteral("no person has the id \"%1\"").arg(id));
}

// Renames the account's person of the data files in the texts that name persons.
void rename(QString &id, const QString &from, const QString &to)
{
    // Just a text that equals `from` as a whole is changed; an id that merely contains it, such as
    // "demo2" for "demo", stays as it is.
    if (id == from) {
        id = to;
    }
}

void renameValue(Record &record, QStringView element, const QString &from, const QString &to)
{
    // A record without the element is left alone rather than given an empty or new one.
    if (Record *child = record.child(element)) {
        rename(child->text, from, to);
    }
}

} // namespace

// `contentExists` tells whether a content id names an item. loadFans() already asks it, so it must
// be able to answer before load() is called.
SocialStore::SocialStore(FileStore &files, Lookup contentExists)
    : m_files(files), m_contentExists(std::move(contentExists))
{}

// The loaders run in this order because the later ones look persons up with findPerson(), and the
// first failure stops the rest with its message in `error`. The data is checked under the names
// the files use, and the account's name is put in afterwards. The store must be empty at the call:
// friendships, fans and folders are added to the lists, so a second load would meet its own
// entries as duplicates.
bool SocialStore::load(const QString &dataDir, const QString &accountUser, QString &error)
{
    m_user = accountUser;
    if (!loadPersons(dataDir, error) || !loadFriends(dataDir, error) || !loadFans(dataDir, error) ||
        !loadMessages(dataDir, error) || !loadActivities(dataDir, error)) {
        return false;
    }
    if (m_user != accountInData) {
        // The account takes over the data's own person; a person of the account's name in the
        // data wins over it.
        if (findPerson(m_user)) {
            // Both persons exist, so the data's own one goes and the references to it are turned
            // over to the account's person below. Renaming it instead would leave two persons with
            // one id.
            m_persons.removeIf([](const Record &p) { return personId(p) == accountInData; });
        } else if (Record *own = findPerson(accountInData)) {
            // Changed in place, so the person keeps its place in the list and its other values.
            // When the data has neither person, nothing happens here, and self() and
            // postLocation() deal with an account that has no person.
            own->setValue(QStringLiteral("personid"), m_user);
        }
        // From here on each reference follows the new name. A place left out would name a person
        // that findPerson() no longer finds, and the invitation lists dereference its result
        // without a test.
        for (auto &[a, b] : m_friendships) {
            rename(a, accountInData, m_user);
            rename(b, accountInData, m_user);
        }
        // Merging two persons can tie one to itself: with the account "ada", a friendship of
        // "demo" and "ada" has become "ada" and "ada". Such pairs are dropped, as loadFriends()
        // and invite() do not allow them either.
        m_friendships.removeIf([](const auto &pair) { return pair.first == pair.second; });
        for (Invitation &invitation : m_invitations) {
            rename(invitation.from, accountInData, m_user);
            rename(invitation.to, accountInData, m_user);
        }
        // The same for invitations: one from "demo" to the account's name would now be an
        // invitation to oneself.
        m_invitations.removeIf([](const Invitation &i) { return i.from == i.to; });
        for (auto &fan : m_fans) {
            rename(fan.second, accountInData, m_user);
        }
        for (MessageFolder &folder : m_folders) {
            for (Record &message : folder.messages) {
                renameValue(message, u"messagefrom", accountInData, m_user);
                renameValue(message, u"messageto", accountInData, m_user);
            }
        }
        for (Record &activity : m_activities) {
            renameValue(activity, u"personid", accountInData, m_user);
        }
    }
    return true;
}

bool SocialStore::loadPersons(const QString &dataDir, QString &error)
{
    const QString fileName = QStringLiteral("persons.xml");
    if (!readRecordList(dataDir, fileName, QStringLiteral("person"), m_persons, error)) {
        return false;
    }
    // The ids met so far. An empty id is refused along with a repeated one, since findPerson()
    // answers an empty id with null and such a person could not be reached.
    QStringList seen;
    for (const Record &person : std::as_const(m_persons)) {
        const QString id = personId(person);
        if (id.isEmpty() || seen.contains(id)) {
            error = dataPath(dataDir, fileName) +
                    (id.isEmpty() ? QStringLiteral(": a person without a personid")
                                  : QStringLiteral(": the personid \"%1\" is used twice").arg(id));
            return false;
        }
        seen.append(id);
        const QString avatar = person.value(u"avatarpic");
        // A local avatar is a path in the file store, so a 96 by 96 picture is made from the
        // person's name and id and put there. Avatars elsewhere are left alone. The path stays the
        // same when load() later renames the person, so the picture is still found.
        if (FileStore::isLocal(avatar)) {
            m_files.put(avatar, FileStore::makePicture(person.value(u"firstname") + u' ' +
                                                           person.value(u"lastname"),
                                                       id, 96, 96));
        }
    }
    return true;
}

bool SocialStore::loadFriends(const QString &dataDir, QString &error)
{
    RecordFile file;
    if (!readRecordFile(dataDir, QStringLiteral("friends.xml"), file, error)) {
        return false;
    }
    for (const Record &entry : std::as_const(file.records)) {
        const QString a = entry.attributes.value(QLatin1String("person")).toString();
        const QString b = entry.attributes.value(QLatin1String("friend")).toString();
        const QString from = entry.attributes.value(QLatin1String("from")).toString();
        const QString to = entry.attributes.value(QLatin1String("to")).toString();
        // A friendship has no direction, so areFriends() also catches the same pair listed the
        // other way round. An invitation has one: "a" to "b" and "b" to "a" are two entries. An
        // entry of a known kind that fails its checks falls through to the error, as does an entry
        // of another kind.
        if (entry.name == QLatin1String("friendship") && findPerson(a) && findPerson(b) && a != b &&
            !areFriends(a, b)) {
            m_friendships.append({a, b});
        } else if (entry.name == QLatin1String("invitation") && findPerson(from) &&
                   findPerson(to) && from != to && !findInvitation(from, to)) {
            // The text of the entry is the message that goes with the invitation.
            m_invitations.append({from, to, entry.text});
        } else {
            error = file.path + QStringLiteral(": a %1 that names unknown persons, the same person "
                                               "twice, or one already listed (a friendship takes "
                                               "\"person\" and \"friend\", an invitation \"from\" "
                                               "and \"to\")")
                                    .arg(entry.name);
            return false;
        }
    }
    return true;
}

bool SocialStore::loadFans(const QString &dataDir, QString &error)
{
    RecordFile file;
    if (!readRecordFile(dataDir, QStringLiteral("fans.xml"), file, error)) {
        return false;
    }
    for (const Record &entry : std::as_const(file.records)) {
        const QString content = entry.attributes.value(QLatin1String("content")).toString();
        const QString person = entry.attributes.value(QLatin1String("person")).toString();
        // Both ends must exist, and a pair may stand just once. The pairs hold the content id
        // first and the person second, and lookups with contains() must keep to that order.
        if (entry.name != QLatin1String("fan") || !m_contentExists(content) ||
            !findPerson(person) || m_fans.contains({content, person})) {
            error =
                file.path + QStringLiteral(": a fan entry must name a content item and a person "
                                           "the store has, once (\"%1\" of \"%2\")")
                                .arg(person, content);
            return false;
        }
        m_fans.append({content, person});
    }
    return true;
}

bool SocialStore::loadMessages(const QString &dataDir, QString &error)
{
    RecordFile file;
    if (!readRecordFile(dataDir, QStringLiteral("messages.xml"), file, error)) {
        return false;
    }
    for (const Record &entry : std::as_const(file.records)) {
        // The fields are filled by position: id, name, type and then the messages, which are the
        // children of the folder entry. The folder joins m_folders after its checks, so
        // findFolder() below compares it with the earlier folders and not with itself.
        MessageFolder folder{entry.attributes.value(QLatin1String("id")).toString(),
                             entry.attributes.value(QLatin1String("name")).toString(),
                             entry.attributes.value(QLatin1String("type")).toString(),
                             entry.children};
        if (entry.name != QLatin1String("folder") || folder.id.isEmpty() || findFolder(folder.id)) {
            error = file.path + QStringLiteral(": every folder needs an id of its own");
            return false;
        }
        for (const Record &message : std::as_const(folder.messages)) {
            // Sender and receiver must both be known persons, whichever folder the message lies
            // in. Both names are renamed later when they stand for the account.
            if (message.name != QLatin1String("message") ||
                !findPerson(message.value(u"messagefrom")) ||
                !findPerson(message.value(u"messageto"))) {
                error = file.path + QStringLiteral(": message %1 of folder %2 must be a message "
                                                   "between persons the store has")
                                        .arg(message.id(), folder.id);
                return false;
            }
        }
        m_folders.append(folder);
    }
    // Message ids are unique across the folders, as a message moves between them.
    QList<const Record *> all;
    for (const MessageFolder &folder : std::as_const(m_folders)) {
        // These are pointers into the folders' own lists, not copies, so the folders must not
        // change until checkIds() is done.
        all += pointers(folder.messages);
    }
    return checkIds(all, file.path, error);
}

bool SocialStore::loadActivities(const QString &dataDir, QString &error)
{
    const QString fileName = QStringLiteral("activities.xml");
    if (!readIdentifiedRecords(dataDir, fileName, QStringLiteral("activity"), m_activities,
                               error)) {
        return false;
    }
    for (const Record &activity : std::as_const(m_activities)) {
        if (!findPerson(activity.value(u"personid"))) {
            error = dataPath(dataDir, fileName) +
                    QStringLiteral(": activity %1 is about a person the store does not have")
                        .arg(activity.id());
            return false;
        }
    }
    // Newest first, an order addActivity() keeps by putting new entries at the front. The times
    // are compared as dates and not as texts because of their UTC offsets: 10:00+02:00 is earlier
    // than 09:00+00:00, though its text sorts after it. Activities of the same moment keep the
    // order of the file.
    std::stable_sort(m_activities.begin(), m_activities.end(),
                     [](const Record &a, const Record &b) {
                         return QDateTime::fromString(a.value(u"timestamp"), Qt::ISODate) >
                                QDateTime::fromString(b.value(u"timestamp"), Qt::ISODate);
                     });
    return true;
}

// Registers the handlers with `this` bound into them, so the store must stay at its address for as
// long as the router may call it. The account is kept by pointer for checkLogin() and has to live
// as long.
void SocialStore::addRoutes(Router &api, const Account &account)
{
    m_account = &account;
    using Handler = HttpResponse (SocialStore::*)(const HttpRequest &, const QStringList &);
    using ConstHandler =
        HttpResponse (SocialStore::*)(const HttpRequest &, const QStringList &) const;
    // One row per request. Pointers to const and to non-const members are different types, so a
    // row has a field for each and fills one of them, with null in the other. The choice follows
    // what the function does and not the HTTP method: checkLogin() is a POST that changes nothing,
    // while message() is a GET that marks a message as read.
    struct Route
    {
        QByteArray method;
        QString pattern;
        Handler handler;
        ConstHandler read;
        // Guarded rows are called after the account's credentials have been accepted. Their
        // handlers can therefore take m_user as the one who asks, without a check of their own.
        bool guarded;
    };
    const QList<Route> routes = {
        // What anyone may read, and the two requests made before one has an account.
        {"GET", QStringLiteral("person/data"), nullptr, &SocialStore::searchPersons, false},
        {"GET", QStringLiteral("person/data/{}"), nullptr, &SocialStore::person, false},
        {"POST", QStringLiteral("person/check"), nullptr, &SocialStore::checkLogin, false},
        {"POST", QStringLiteral("person/add"), &SocialStore::registerAccount, nullptr, false},
        {"GET", QStringLiteral("friend/data/{}"), nullptr, &SocialStore::friends, false},
        {"GET", QStringLiteral("fan/data/{}"), nullptr, &SocialStore::fans, false},
        {"GET", QStringLiteral("activity"), nullptr, &SocialStore::activities, false},
        // The account's own.
        {"GET", QStringLiteral("person/self"), nullptr, &SocialStore::self, true},
        {"POST", QStringLiteral("person/self"), &SocialStore::postLocation, nullptr, true},
        {"GET", QStringLiteral("friend/sentinvitations"), nullptr, &SocialStore::sentInvitations,
         true},
        {"GET", QStringLiteral("friend/receivedinvitations"), nullptr,
         &SocialStore::receivedInvitations, true},
        {"POST", QStringLiteral("friend/invite/{}"), &SocialStore::invite, nullptr, true},
        {"POST", QStringLiteral("friend/approve/{}"), &SocialStore::approve, nullptr, true},
        {"POST", QStringLiteral("friend/decline/{}"), &SocialStore::decline, nullptr, true},
        {"POST", QStringLiteral("friend/cancel/{}"), &SocialStore::cancel, nullptr, true},
        {"POST", QStringLiteral("fan/add/{}"), &SocialStore::becomeFan, nullptr, true},
        {"GET", QStringLiteral("message"), nullptr, &SocialStore::folders, true},
        {"GET", QStringLiteral("message/{}"), nullptr, &SocialStore::messages, true},
        {"GET", QStringLiteral("message/{}/{}"), &SocialStore::message, nullptr, true},
        // Clients send every new message to this path.
        {"POST", QStringLiteral("message/2"), &SocialStore::send, nullptr, true},
        {"POST", QStringLiteral("activity"), &SocialStore::postActivity, nullptr, true},
    };
    for (const Route &route : routes) {
        // Picks whichever of the two pointers the row has set. routeHandler() gives the same
        // Router::Handler type for both, so the rest of the loop need not tell them apart.
        Router::Handler call =
            route.handler ? routeHandler(this, route.handler) : routeHandler(this, route.read);
        api.add(route.method, route.pattern,
                route.guarded ? account.guard(std::move(call)) : std::move(call));
    }
}

// --- lookups --------------------------------------------------------------------------------

const Record *SocialStore::findPerson(const QString &id) const
{
    // The result points into m_persons. Adding or removing a person can move the elements, so it
    // must not be kept across such a change.
    const auto it = std::find_if(m_persons.cbegin(), m_persons.cend(),
                                 [&id](const Record &p) { return personId(p) == id; });
    // An empty id names nobody, whatever the search came to, so a missing value of a record or
    // form can be passed in as it is.
    return id.isEmpty() || it == m_persons.cend() ? nullptr : &*it;
}

Record *SocialStore::findPerson(const QString &id)
{
    const auto it = std::find_if(m_persons.begin(), m_persons.end(),
                                 [&id](const Record &p) { return personId(p) == id; });
    return id.isEmpty() || it == m_persons.end() ? nullptr : &*it;
}

bool SocialStore::areFriends(const QString &a, const QString &b) const
{
    // A pair is stored in the order it was made, with the account first when approve() made it and
    // as the file has it otherwise, so both orders have to be tried.
    return m_friendships.contains({a, b}) || m_friendships.contains({b, a});
}

// Finds the invitation in this direction alone; invite() calls it twice to cover both. The result
// points into m_invitations, which answerInvitation() uses to work out its index, and it is void
// once that list changes.
const SocialStore::Invitation *SocialStore::findInvitation(const QString &from,
                                                           const QString &to) const
{
    for (const Invitation &invitation : m_invitations) {
        if (invitation.from == from && invitation.to == to) {
            return &invitation;
        }
    }
    return nullptr;
}

const SocialStore::MessageFolder *SocialStore::findFolder(const QString &id) const
{
    for (const MessageFolder &folder : m_folders) {
        if (folder.id == id) {
            return &folder;
        }
    }
    return nullptr;
}

SocialStore::MessageFolder *SocialStore::findFolder(const QString &id)
{
    for (MessageFolder &folder : m_folders) {
        if (folder.id == id) {
            return &folder;
        }
    }
    return nullptr;
}

// The first folder of the type, in file order, or null when there is none. Types, unlike ids, are
// not checked for being unique.
SocialStore::MessageFolder *SocialStore::folderOfType(const QString &type)
{
    for (MessageFolder &folder : m_folders) {
        if (folder.type == type) {
            return &folder;
        }
    }
    return nullptr;
}

// Gives the failure to answer with, or nothing when the person exists and the handler may go on.
// Handlers call it before they change anything.
std::optional<HttpResponse> SocialStore::checkPerson(const QString &id) const
{
    if (!findPerson(id)) {
        return noPerson(id);
    }
    return std::nullopt;
}

// Works on a copy, so the stored record keeps the path as the data files have it. A person without
// an avatar element, such as one made by registerAccount(), comes out unchanged.
Record SocialStore::present(const Record &person) const
{
    Record shown = person;
    if (Record *avatar = shown.child(u"avatarpic")) {
        avatar->text = m_files.absolute(avatar->text);
    }
    return shown;
}

// Keeps the order of `ids` and passes over those that name no person. That happens for fans, as
// becomeFan() does not ask whether the account has a person.
QList<Record> SocialStore::personsOf(const QStringList &ids) const
{
    QList<Record> result;
    for (const QString &id : ids) {
        if (const Record *person = findPerson(id)) {
            result.append(*person);
        }
    }
    return result;
}

// Copies the children in order and slips the person's values in right behind the id: id, personid,
// timestamp becomes id, personid, firstname, lastname, avatarpic, timestamp. The names are looked
// up at each request rather than stored with the activity, so they follow the person's record.
Record SocialStore::presentActivity(const Record &activity) const
{
    // The person's names and avatar stand flat in the entry, after its id.
    Record shown;
    shown.name = activity.name;
    shown.attributes = activity.attributes;
    const QString id = activity.value(u"personid");
    for (const Record &child : activity.children) {
        shown.children.append(child);
        if (child.name == QLatin1String("personid")) {
            if (const Record *person = findPerson(id)) {
                shown.children.append(
                    Record::leaf(QStringLiteral("firstname"), person->value(u"firstname")));
                shown.children.append(
                    Record::leaf(QStringLiteral("lastname"), person->value(u"lastname")));
                // The avatar is shown just for persons marked as having one. A person added by
                // registerAccount() carries "0" here, so the element is left out instead of being
                // sent empty.
                if (person->value(u"avatarpicfound") == QLatin1String("1")) {
                    shown.children.append(
                        Record::leaf(QStringLiteral("avatarpic"),
                                     m_files.absolute(person->value(u"avatarpic"))));
                }
            }
        } else if (child.name == QLatin1String("link")) {
            // The last child is the copy appended at the top of the loop, so the stored activity
            // keeps its link as it was.
            shown.children.last().text = m_files.absolute(child.text);
        }
    }
    return shown;
}

// Builds the entry and puts it at the front, which keeps m_activities newest first without sorting
// again. The id is drawn from the activities already in the list. Callers make sure that `person`
// exists, or presentActivity() would have no names to show for it.
void SocialStore::addActivity(const QString &person, const QString &text, const QString &link)
{
    Record activity;
    activity.name = QStringLiteral("activity");
    activity.setValue(QStringLiteral("id"), nextId(pointers(m_activities)));
    activity.setValue(QStringLiteral("personid"), person);
    activity.setValue(QStringLiteral("timestamp"), currentTimestamp());
    activity.setValue(QStringLiteral("type"), QStringLiteral("1"));
    activity.setValue(QStringLiteral("message"), text);
    // An activity without a link gets no link element at all, so presentActivity() has no empty
    // path to make absolute.
    if (!link.isEmpty()) {
        activity.setValue(QStringLiteral("link"), link);
    }
    m_activities.prepend(activity);
}

// --- persons and accounts -------------------------------------------------------------------

HttpResponse SocialStore::person(const HttpRequest &, const QStringList &args) const
{
    // `args` holds the texts that stood for the "{}" parts of the route's pattern, in their order;
    // here that is the person's id.
    const Record *found = findPerson(args.at(0));
    return found ? okAnswer({present(*found)}) : noPerson(args.at(0));
}

HttpResponse SocialStore::self(const HttpRequest &, const QStringList &) const
{
    if (const Record *own = findPerson(m_user)) {
        return okAnswer({present(*own)});
    }
    // An account without a person of its own in the data still has an id.
    Record own;
    // This record is made for the answer and not added to m_persons. The account gets a stored
    // person when it posts its location.
    own.name = QStringLiteral("person");
    own.setValue(QStringLiteral("personid"), m_user);
    return okAnswer({own});
}

// Works in two ways. Without a position it searches by name, and with one it lists persons by
// distance. Giving either coordinate chooses the second way, and as an empty text is not a number,
// a request with a latitude but no longitude is answered with InvalidValue instead of being taken
// for a name search.
HttpResponse SocialStore::searchPersons(const HttpRequest &request, const QStringList &) const
{
    const QString latitudeText = request.queryValue(QStringLiteral("latitude"));
    const QString longitudeText = request.queryValue(QStringLiteral("longitude"));
    // The name hides the member function of the same name, which is why the call goes through
    // `this`; without it the lambda would name itself.
    const auto present = [this](const Record &p) { return this->present(p); };
    if (latitudeText.isEmpty() && longitudeText.isEmpty()) {
        static const QStringList searched = {
            QStringLiteral("personid"), QStringLiteral("firstname"), QStringLiteral("lastname")};
        const QString name = request.queryValue(QStringLiteral("name")).trimmed();
        QList<Record> matches;
        for (const Record &person : m_persons) {
            // No name, or one of blanks only, matches everybody, so the plain request lists the
            // whole directory.
            if (name.isEmpty() || containsText(person, searched, name)) {
                matches.append(person);
            }
        }
        return listAnswer(matches, request, present);
    }

    double latitude = 0;
    double longitude = 0;
    if (!readDegrees(latitudeText, 90, latitude) || !readDegrees(longitudeText, 180, longitude)) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("latitude and longitude take degrees (-90 to 90, "
                                          "-180 to 180)"));
    }
    double distance = 0;
    const QString distanceText = request.queryValue(QStringLiteral("distance"));
    // A missing distance leaves 0, which sets no limit. The bound of 40000 lies above any distance
    // distanceKm() can return, so it cuts off no useful value.
    if (!distanceText.isEmpty() && !readDegrees(distanceText, 40000, distance)) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("distance takes kilometres (0 for any distance)"));
    }
    // The persons with a position, nearest first, each with its distance in kilometres.
    QList<std::pair<double, Record>> near;
    for (const Record &person : m_persons) {
        double lat = 0;
        double lon = 0;
        // Persons without a position have empty texts here, which are no numbers. They are left
        // out, as are those whose position is out of range.
        if (!readDegrees(person.value(u"latitude"), 90, lat) ||
            !readDegrees(person.value(u"longitude"), 180, lon)) {
            continue;
        }
        const double km = distanceKm(latitude, longitude, lat, lon);
        // Zero or a negative number means any distance. The test uses the exact value and not the
        // rounded one shown: with a distance of 50, somebody 50.04 km away is left out, though the
        // answer would have said "50.0".
        if (distance <= 0 || km <= distance) {
            Record shown = person;
            shown.setValue(QStringLiteral("distance"), QString::number(km, 'f', 1));
            near.append({km, shown});
        }
    }
    // Compares the distances alone, as the records have no order of their own here; equal
    // distances keep the order of m_persons. listAnswer() gets no sort modes, so nearest first is
    // also the order in which the pages are cut.
    std::stable_sort(near.begin(), near.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Record> matches;
    for (const auto &entry : std::as_const(near)) {
        matches.append(entry.second);
    }
    return listAnswer(matches, request, present);
}

// Stores where the account's person is. The input is checked in full before anything is written,
// so a refused request leaves the old position whole.
HttpResponse SocialStore::postLocation(const HttpRequest &request, const QStringList &)
{
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    const QString latitudeText = form.value(QStringLiteral("latitude"));
    const QString longitudeText = form.value(QStringLiteral("longitude"));
    if (latitudeText.isEmpty() || longitudeText.isEmpty()) {
        return errorAnswer(Status::MissingField,
                           QStringLiteral("latitude and longitude are mandatory"));
    }
    double latitude = 0;
    double longitude = 0;
    if (!readDegrees(latitudeText, 90, latitude) || !readDegrees(longitudeText, 180, longitude)) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("latitude and longitude take degrees (-90 to 90, "
                                          "-180 to 180)"));
    }
    Record *own = findPerson(m_user);
    if (!own) {
        Record created;
        created.name = QStringLiteral("person");
        created.setValue(QStringLiteral("personid"), m_user);
        m_persons.append(created);
        // Taken after the append, which may move the elements, and from the list rather than from
        // `created`, which is a separate copy that the changes below would not reach the store
        // through.
        own = &m_persons.last();
    }
    // Eight significant digits are kept, counted over the whole number: -122.4194155 is stored as
    // "-122.41942". A very small value may be written with an exponent, like "1e-05", which
    // readDegrees() reads back.
    own->setValue(QStringLiteral("latitude"), QString::number(latitude, 'g', 8));
    own->setValue(QStringLiteral("longitude"), QString::number(longitude, 'g', 8));
    // City and country are written even when the form does not give them, so that those of the
    // previous position do not stay beside the new one.
    own->setValue(QStringLiteral("city"), form.value(QStringLiteral("city")));
    own->setValue(QStringLiteral("country"), form.value(QStringLiteral("country")));
    return okAnswer();
}

HttpResponse SocialStore::checkLogin(const HttpRequest &request, const QStringList &) const
{
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    const QString login = form.value(QStringLiteral("login"));
    const QString password = form.value(QStringLiteral("password"));
    if (login.isEmpty() || password.isEmpty()) {
        return errorAnswer(Status::MissingField,
                           QStringLiteral("login and password are mandatory"));
    }
    // The pair is tried as the credentials of a request would be.
    HttpRequest attempt;
    attempt.headers.append(
        {"Authorization", "Basic " + (login + u':' + password).toUtf8().toBase64()});
    // The account compares credentials privately, so a request with this login is sent through its
    // guard in front of a handler that merely says ok. An answer of 401 can then come from the
    // guard alone. m_account is set by addRoutes(), which must have run before.
    const HttpResponse answer = m_account->guard(
        [](const HttpRequest &, const QStringList &) { return okAnswer(); })(attempt, {});
    if (answer.status == 401) {
        // The client gets an OCS failure instead of the guard's 401, as a challenge would make it
        // ask for credentials when it only wanted to test a pair.
        return errorAnswer(Refused, QStringLiteral("login not valid"));
    }
    return okAnswer();
}

// Adds a person to the directory. The checks go from missing fields to the form of each value and
// end with the login being free, and the person is appended after the last of them. Password and
// email are checked but not kept, so the new login cannot pass the guarded routes.
HttpResponse SocialStore::registerAccount(const HttpRequest &request, const QStringList &)
{
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    const QString login = form.value(QStringLiteral("login"));
    const QString password = form.value(QStringLiteral("password"));
    const QString mail = form.value(QStringLiteral("email"));
    if (login.isEmpty() || password.isEmpty() || mail.isEmpty()) {
        return errorAnswer(Status::MissingField,
                           QStringLiteral("login, password and email are mandatory"));
    }
    static const QRegularExpression loginPattern(QStringLiteral("^[A-Za-z0-9._-]{2,40}$"));
    static const QRegularExpression mailPattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!loginPattern.match(login).hasMatch()) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("a login takes 2 to 40 letters, digits, dots, dashes "
                                          "and underscores"));
    }
    // size() counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts
    // as two.
    if (password.size() < 8) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("a password takes at least 8 characters"));
    }
    if (!mailPattern.match(mail).hasMatch()) {
        return errorAnswer(Status::InvalidValue, QStringLiteral("email is not an address"));
    }
    // Ids are compared exactly, so "Ada" is free while "ada" is taken.
    if (findPerson(login)) {
        return errorAnswer(Refused, QStringLiteral("login already exists"));
    }
    // The person joins the directory; the store still knows one account to sign in with.
    Record person;
    person.name = QStringLiteral("person");
    person.setValue(QStringLiteral("personid"), login);
    person.setValue(QStringLiteral("firstname"), form.value(QStringLiteral("firstname")));
    person.setValue(QStringLiteral("lastname"), form.value(QStringLiteral("lastname")));
    person.setValue(QStringLiteral("avatarpicfound"), QStringLiteral("0"));
    m_persons.append(person);
    return okAnswer();
}

// --- friends and fans -----------------------------------------------------------------------

HttpResponse SocialStore::friends(const HttpRequest &request, const QStringList &args) const
{
    const QString id = args.at(0);
    if (auto failure = checkPerson(id)) {
        return *failure;
    }
    QStringList ids;
    // The person may stand on either side of a pair, and the friend is the other side.
    for (const auto &[a, b] : m_friendships) {
        if (a == id) {
            ids.append(b);
        } else if (b == id) {
            ids.append(a);
        }
    }
    return listAnswer(personsOf(ids), request, [this](const Record &p) { return present(p); });
}

HttpResponse SocialStore::sentInvitations(const HttpRequest &request, const QStringList &) const
{
    QList<Record> invited;
    for (const Invitation &invitation : m_invitations) {
        if (invitation.from == m_user) {
            // Dereferenced without a test because both ends of an invitation are known persons:
            // loadFriends() and invite() check them, load() renames them along with the person,
            // and no handler removes a person. Code that removes persons would have to remove
            // their invitations too. The message goes into the copy, not into the stored person.
            Record person = *findPerson(invitation.to);
            person.setValue(QStringLiteral("message"), invitation.message);
            invited.append(person);
        }
    }
    return listAnswer(invited, request, [this](const Record &p) { return present(p); });
}

HttpResponse SocialStore::receivedInvitations(const HttpRequest &request, const QStringList &) const
{
    QList<Record> inviting;
    for (const Invitation &invitation : m_invitations) {
        if (invitation.to == m_user) {
            Record person = *findPerson(invitation.from);
            person.setValue(QStringLiteral("message"), invitation.message);
            inviting.append(person);
        }
    }
    return listAnswer(inviting, request, [this](const Record &p) { return present(p); });
}

// Records an invitation from the account. At most one may be open between two persons, so after
// ruling out oneself and existing friends it looks in both directions. Where the other side has
// invited first, the client is told to approve that invitation instead of adding a second one.
HttpResponse SocialStore::invite(const HttpRequest &request, const QStringList &args)
{
    const QString to = args.at(0);
    if (auto failure = checkPerson(to)) {
        return *failure;
    }
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    if (to == m_user) {
        return errorAnswer(Status::InvalidValue, QStringLiteral("you cannot invite yourself"));
    }
    if (areFriends(m_user, to)) {
        return errorAnswer(Refused, QStringLiteral("%1 is already your friend").arg(to));
    }
    if (findInvitation(m_user, to)) {
        return errorAnswer(Refused, QStringLiteral("you have already invited %1").arg(to));
    }
    if (findInvitation(to, m_user)) {
        return errorAnswer(
            Refused, QStringLiteral("%1 has already invited you: approve that invitation").arg(to));
    }
    // Both ends of an invitation have to be persons, and an account need not have one. This check
    // keeps that rule, which the invitation lists depend on.
    if (!findPerson(m_user)) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("the account has no person to invite from"));
    }
    m_invitations.append({m_user, to, form.value(QStringLiteral("message"))});
    return okAnswer();
}

// The shared part of approve() and decline(). Either answer uses the invitation up, so answering
// the same one again gives NotFound; approving also makes the friendship and an activity about it.
HttpResponse SocialStore::answerInvitation(const QString &from, bool approved)
{
    if (auto failure = checkPerson(from)) {
        return *failure;
    }
    const Invitation *invitation = findInvitation(from, m_user);
    if (!invitation) {
        return errorAnswer(Status::NotFound, QStringLiteral("%1 has not invited you").arg(from));
    }
    // The pointer less the start of the list is the index: the third invitation gives 2.
    // constData() does not detach the list, so both pointers belong to the same memory.
    // `invitation` is void after this line, and what follows uses `from` instead.
    m_invitations.removeAt(invitation - m_invitations.constData());
    if (approved) {
        m_friendships.append({m_user, from});
        // Cannot be null here, as checkPerson() found the person at the top and m_persons has not
        // changed since.
        const Record *person = findPerson(from);
        // Passing both names to one arg() call fills them in together, so a name that contains
        // "%2" is not taken for a placeholder. Trimming removes the blank left by a missing last
        // name: "Ada" alone gives "is now friends with Ada".
        addActivity(m_user,
                    QStringLiteral("is now friends with %1 %2")
                        .arg(person->value(u"firstname"), person->value(u"lastname"))
                        .trimmed(),
                    QString());
    }
    return okAnswer();
}

HttpResponse SocialStore::approve(const HttpRequest &, const QStringList &args)
{
    return answerInvitation(args.at(0), true);
}

HttpResponse SocialStore::decline(const HttpRequest &, const QStringList &args)
{
    return answerInvitation(args.at(0), false);
}

// Ends a friendship from the account's side. Invitations are not touched, so one that is still
// open stays open.
HttpResponse SocialStore::cancel(const HttpRequest &, const QStringList &args)
{
    const QString to = args.at(0);
    if (auto failure = checkPerson(to)) {
        return *failure;
    }
    // The size before and after tells whether a friendship was there. Both orders of the pair are
    // removed, as it may be stored either way.
    const auto before = m_friendships.size();
    m_friendships.removeIf([&](const auto &pair) {
        return (pair.first == m_user && pair.second == to) ||
               (pair.first == to && pair.second == m_user);
    });
    if (m_friendships.size() == before) {
        return errorAnswer(Status::NotFound, QStringLiteral("%1 is not your friend").arg(to));
    }
    return okAnswer();
}

HttpResponse SocialStore::fans(const HttpRequest &request, const QStringList &args) const
{
    const QString content = args.at(0);
    // An unknown item is a failure, while a known one without fans gives an empty list.
    if (!m_contentExists(content)) {
        return errorAnswer(Status::NotFound,
                           QStringLiteral("no content item has the id \"%1\"").arg(content));
    }
    QStringList ids;
    for (const auto &[item, person] : m_fans) {
        if (item == content) {
            ids.append(person);
        }
    }
    return listAnswer(personsOf(ids), request, [this](const Record &p) { return present(p); });
}

HttpResponse SocialStore::becomeFan(const HttpRequest &request, const QStringList &args)
{
    const QString content = args.at(0);
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    // The form may repeat the id of the path but need not. If it does, the two must agree, since
    // otherwise it would be unclear which item is meant.
    if (form.has(QStringLiteral("contentid")) &&
        form.value(QStringLiteral("contentid")) != content) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("contentid differs from the item of the path"));
    }
    if (!m_contentExists(content)) {
        return errorAnswer(Status::NotFound,
                           QStringLiteral("no content item has the id \"%1\"").arg(content));
    }
    if (m_fans.contains({content, m_user})) {
        return errorAnswer(Refused, QStringLiteral("you are already a fan of %1").arg(content));
    }
    // The account needs no person for this. Until it has one, personsOf() leaves it out of the
    // list that fans() gives.
    m_fans.append({content, m_user});
    return okAnswer();
}

// --- messages -------------------------------------------------------------------------------

HttpResponse SocialStore::folders(const HttpRequest &, const QStringList &) const
{
    QList<Record> shown;
    for (const MessageFolder &folder : m_folders) {
        Record record;
        record.name = QStringLiteral("folder");
        record.setValue(QStringLiteral("id"), folder.id);
        record.setValue(QStringLiteral("name"), folder.name);
        // Counts the whole folder, read and unread messages alike.
        record.setValue(QStringLiteral("messagecount"), QString::number(folder.messages.size()));
        record.setValue(QStringLiteral("type"), folder.type);
        shown.append(record);
    }
    // The folders are answered together without pages, so the number of folders serves both as the
    // total and as the size of the page.
    return HttpResponse::ocs(writeRecords(shown), Status::Ok, QByteArray(), int(shown.size()),
                             int(shown.size()));
}

HttpResponse SocialStore::messages(const HttpRequest &request, const QStringList &args) const
{
    const MessageFolder *folder = findFolder(args.at(0));
    if (!folder) {
        return errorAnswer(Status::NotFound,
                           QStringLiteral("no folder has the id \"%1\"").arg(args.at(0)));
    }
    const QString statusText = request.queryValue(QStringLiteral("status"));
    bool ok = true;
    // An absent status leaves `ok` true and turns the filter off, which is not the same as asking
    // for status 0, the unread messages. A message without a status reads as 0 and so counts as
    // unread.
    const int status = statusText.isEmpty() ? 0 : statusText.toInt(&ok);
    if (!ok) {
        return errorAnswer(Status::InvalidValue, QStringLiteral("status takes a number"));
    }
    QList<Record> shown;
    for (const Record &message : folder->messages) {
        if (statusText.isEmpty() || message.value(u"status").toInt() == status) {
            shown.append(message);
        }
    }
    // The messages go out as they are stored, in the order of the folder. Listing them does not
    // mark them as read; message() does that.
    return listAnswer(shown, request, [](const Record &m) { return m; });
}

// Not const although it answers a GET, because it may change the status of the message in its
// folder. The change comes before the answer is made, so the client already sees the message as
// read.
HttpResponse SocialStore::message(const HttpRequest &, const QStringList &args)
{
    MessageFolder *folder = findFolder(args.at(0));
    if (!folder) {
        return errorAnswer(Status::NotFound,
                           QStringLiteral("no folder has the id \"%1\"").arg(args.at(0)));
    }
    // Points into the folder's own list, so the new status below is stored and not lost with a
    // copy. A message is looked for in the named folder alone, even if its id exists in another.
    Record *message = findById(folder->messages, args.at(1));
    if (!message) {
        return errorAnswer(
            Status::NotFound,
            QStringLiteral("folder %1 has no message \"%2\"").arg(folder->id, args.at(1)));
    }
    // Opening an unread message reads it.
    if (message->value(u"status").toInt() == 0) {
        message->setValue(QStringLiteral("status"), QStringLiteral("1"));
    }
    return okAnswer({*message});
}

// Sends a message from the account. The folders belong to that one account, so a message to
// somebody else appears among the sent ones and nowhere else.
HttpResponse SocialStore::send(const HttpRequest &request, const QStringList &)
{
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    const QString to = form.value(QStringLiteral("to"));
    const QString body = form.value(QStringLiteral("message"));
    if (to.isEmpty() || body.isEmpty()) {
        return errorAnswer(Status::MissingField, QStringLiteral("to and message are mandatory"));
    }
    if (auto failure = checkPerson(to)) {
        return *failure;
    }
    // The new id is chosen over the messages of all folders, keeping to the rule that
    // loadMessages() checks. The pointers are used before anything is added to a folder, as adding
    // may move the messages they point to.
    QList<const Record *> all;
    for (const MessageFolder &folder : std::as_const(m_folders)) {
        all += pointers(folder.messages);
    }
    Record message;
    message.name = QStringLiteral("message");
    message.setValue(QStringLiteral("id"), nextId(all));
    message.setValue(QStringLiteral("messagefrom"), m_user);
    message.setValue(QStringLiteral("messageto"), to);
    message.setValue(QStringLiteral("senddate"), currentTimestamp());
    message.setValue(QStringLiteral("status"), QStringLiteral("0"));
    message.setValue(QStringLiteral("subject"), form.value(QStringLiteral("subject")));
    message.setValue(QStringLiteral("body"), body);
    // The folder is found by its type and not by the number in the request's path. New messages go
    // to the front.
    if (MessageFolder *sent = folderOfType(QStringLiteral("send"))) {
        sent->messages.prepend(message);
    }
    // A message to oneself arrives as well.
    if (to == m_user) {
        if (MessageFolder *inbox = folderOfType(QStringLiteral("inbox"))) {
            // The copy in the inbox is a message of its own and needs its own id, so it takes the
            // next number: if the sent one is 8, this one is 9. It keeps status 0 and is therefore
            // unread, whatever happens to the sent copy.
            message.setValue(QStringLiteral("id"), QString::number(message.id().toLongLong() + 1));
            inbox->messages.prepend(message);
        }
    }
    return okAnswer();
}

// --- activities -----------------------------------------------------------------------------

HttpResponse SocialStore::activities(const HttpRequest &request, const QStringList &) const
{
    // The activities of all persons, not just the account's friends. m_activities is already
    // newest first and no sort modes are passed, so the pages follow that order.
    return listAnswer(m_activities, request,
                      [this](const Record &a) { return presentActivity(a); });
}

HttpResponse SocialStore::postActivity(const HttpRequest &request, const QStringList &)
{
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    // Trimmed before both checks, so a text of blanks counts as missing, and blanks around a text
    // do not count towards its length.
    const QString text = form.value(QStringLiteral("message")).trimmed();
    if (text.isEmpty()) {
        return errorAnswer(Status::MissingField, QStringLiteral("message is mandatory"));
    }
    // Exactly 400 still passes. The length is in UTF-16 units, as for the password.
    if (text.size() > MaxActivityLength) {
        return errorAnswer(
            Status::InvalidValue,
            QStringLiteral("an activity takes at most %1 characters").arg(MaxActivityLength));
    }
    // loadActivities() demands a known person for each activity, and the same holds for new ones.
    // An account without a person can get one by posting its location first.
    if (!findPerson(m_user)) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("the account has no person to post as"));
    }
    addActivity(m_user, text, QString());
    return okAnswer();
}

} // namespace SorvaneDemo
