// The social services' operations of Provider: persons and accounts, friends and fans, messages
// and folders, activities.

#include "activity.h"
#include "folder.h"
#include "itemjob.h"
#include "listjob.h"
#include "message.h"
#include "person.h"
#include "postjob.h"
#include "provider_p.h"

namespace Sorvane {

namespace {

// Positions and distances go out as the shortest text that reads back to the same double: six
// significant digits put a longitude some tens of metres off.
QString coordinate(double value)
{
    // QString::number() writes in the C locale, so the decimal separator is a point whatever the
    // system's language. The 'g' format drops trailing zeros (52.50 goes out as "52.5") and turns
    // to an exponent for very small values (0.00001 goes out as "1e-05").
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// --- persons and accounts -------------------------------------------------------------------

ItemJob<Person> *Provider::requestPerson(const QString &id) const
{
    return d->get<ItemJob<Person>>(OcsPath("person/data/%1", {id}));
}

// The path names no person, so the answer depends on whom the request is made as; requestPerson()
// is the variant that takes an id.
ItemJob<Person> *Provider::requestPersonSelf() const
{
    return d->get<ItemJob<Person>>("person/self");
}

ListJob<Person> *Provider::requestPersonSearchByName(const QString &name) const
{
    // This path is the one the search by location uses too; the query items alone tell the two
    // searches apart.
    return d->get<ListJob<Person>>("person/data", {{QStringLiteral("name"), name}});
}

ListJob<Person> *Provider::requestPersonSearchByLocation(double latitude, double longitude,
                                                         double distance, int page,
                                                         int pageSize) const
{
    QueryItems query{{QStringLiteral("latitude"), coordinate(latitude)},
                     {QStringLiteral("longitude"), coordinate(longitude)}};
    // A distance of zero or below means that the caller sets no limit, and the item is then left
    // out instead of being sent as 0. NaN fails the comparison and is left out as well.
    if (distance > 0.0) {
        query.append({QStringLiteral("distance"), coordinate(distance)});
    }
    query += pagingItems(page, pageSize);
    return d->get<ListJob<Person>>("person/data", query);
}

// All four fields are handed over on each call, empty strings included, so there is no way here to
// say that the city or the country should stay as it is. The path is that of requestPersonSelf(),
// used with a post.
PostJob *Provider::postLocation(double latitude, double longitude, const QString &city,
                                const QString &country) const
{
    return d->post<PostJob>("person/self", {{QStringLiteral("latitude"), coordinate(latitude)},
                                            {QStringLiteral("longitude"), coordinate(longitude)},
                                            {QStringLiteral("city"), city},
                                            {QStringLiteral("country"), country}});
}

PostJob *Provider::checkLogin(const QString &login, const QString &password) const
{
    // The pair to check comes from the arguments, so a caller can test a login other than the one
    // the provider works with.
    return d->post<PostJob>(
        "person/check", {{QStringLiteral("login"), login}, {QStringLiteral("password"), password}});
}

PostJob *Provider::registerAccount(const QString &login, const QString &password,
                                   const QString &mail, const QString &firstName,
                                   const QString &lastName) const
{
    // The field names are the service's own and differ from the parameter names: mail goes out as
    // "email", and the two name fields are all lower case.
    return d->post<PostJob>("person/add", {{QStringLiteral("login"), login},
                                           {QStringLiteral("password"), password},
                                           {QStringLiteral("email"), mail},
                                           {QStringLiteral("firstname"), firstName},
                                           {QStringLiteral("lastname"), lastName}});
}

// --- friends and fans -----------------------------------------------------------------------

ListJob<Person> *Provider::requestFriends(const QString &id, int page, int pageSize) const
{
    return d->get<ListJob<Person>>(OcsPath("friend/data/%1", {id}), pagingItems(page, pageSize));
}

ListJob<Person> *Provider::requestSentInvitations(int page, int pageSize) const
{
    // No id is passed, unlike in requestFriends(): the invitations are those of whoever makes the
    // request.
    return d->get<ListJob<Person>>("friend/sentinvitations", pagingItems(page, pageSize));
}

ListJob<Person> *Provider::requestReceivedInvitations(int page, int pageSize) const
{
    return d->get<ListJob<Person>>("friend/receivedinvitations", pagingItems(page, pageSize));
}

// In the four friendship posts the other person stands in the path. Inviting is the one that
// carries a field as well, the message.
PostJob *Provider::inviteFriend(const QString &to, const QString &message) const
{
    return d->post<PostJob>(OcsPath("friend/invite/%1", {to}),
                            {{QStringLiteral("message"), message}});
}

PostJob *Provider::approveFriendship(const QString &to) const
{
    return d->post<PostJob>(OcsPath("friend/approve/%1", {to}));
}

PostJob *Provider::declineFriendship(const QString &to) const
{
    return d->post<PostJob>(OcsPath("friend/decline/%1", {to}));
}

PostJob *Provider::cancelFriendship(const QString &to) const
{
    return d->post<PostJob>(OcsPath("friend/cancel/%1", {to}));
}

ListJob<Person> *Provider::requestFans(const QString &contentId, uint page, uint pageSize) const
{
    // The content id goes out twice, as the last step of the path and as the "contentid" item;
    // becomeFan() repeats it in the same way.
    QueryItems query{{QStringLiteral("contentid"), contentId}};
    query += pagingItems(page, pageSize);
    return d->get<ListJob<Person>>(OcsPath("fan/data/%1", {contentId}), query);
}

PostJob *Provider::becomeFan(const QString &contentId) const
{
    // This is the one post in the social operations that goes through postMultipart() instead of
    // post<PostJob>().
    return d->postMultipart(OcsPath("fan/add/%1", {contentId}),
                            {{QStringLiteral("contentid"), contentId}});
}

// --- messages and folders -------------------------------------------------------------------

ListJob<Folder> *Provider::requestFolders() const { return d->get<ListJob<Folder>>("message"); }

// Nothing but the folder's id is read, so a Folder that carries just its id is enough.
ListJob<Message> *Provider::requestMessages(const Folder &folder) const
{
    return d->get<ListJob<Message>>(OcsPath("message/%1", {folder.id()}));
}

ListJob<Message> *Provider::requestMessages(const Folder &folder, Message::Status status) const
{
    // The status travels as the number of its enumerator. The values of Message::Status are
    // therefore part of the protocol, and renumbering them would change which messages are asked
    // for.
    return d->get<ListJob<Message>>(OcsPath("message/%1", {folder.id()}),
                                    {{QStringLiteral("status"), QString::number(int(status))}});
}

ItemJob<Message> *Provider::requestMessage(const Folder &folder, const QString &id) const
{
    // %1 takes the folder's id and %2 the message's, in the order of the list; swapping them would
    // still compile, as both are strings.
    return d->get<ItemJob<Message>>(OcsPath("message/%1/%2", {folder.id(), id}));
}

PostJob *Provider::postMessage(const Message &message) const
{
    // Only what the sender writes: the server sets the id, the sender, the date and the status.
    return d->post<PostJob>("message/2", {{QStringLiteral("message"), message.body()},
                                          {QStringLiteral("subject"), message.subject()},
                                          {QStringLiteral("to"), message.to()}});
}

// --- activities -----------------------------------------------------------------------------

ListJob<Activity> *Provider::requestActivities() const
{
    // No paging items are sent, so the caller cannot choose a page here.
    return d->get<ListJob<Activity>>("activity");
}

PostJob *Provider::postActivity(const QString &message) const
{
    return d->post<PostJob>("activity", {{QStringLiteral("message"), message}});
}

} // namespace Sorvane
