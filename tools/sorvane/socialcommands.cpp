// The commands of the social services: persons and accounts, friends and fans, messages and
// activities. Reads of what belongs to the account (its person, invitations, messages) and every
// write need --user.

#include "socialcommands.h"

#include "allpages.h"
#include "commonoptions.h"
#include "failure.h"
#include "output.h"
#include "records.h"

#include <Sorvane/activity.h>
#include <Sorvane/folder.h>
#include <Sorvane/message.h>
#include <Sorvane/person.h>
#include <Sorvane/postjob.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;
using namespace Sorvane;

namespace SorvaneCli {

namespace {

// The words of the status numbers that the protocol names.
const QStringList statusWords = {u"unread"_s, u"read"_s, u"answered"_s};

// --- shared pieces -------------------------------------------------------------------------

int page(const Invocation &invocation) { return int(invocation.number(u"page"_s, INT_MAX)); }
int pageSize(const Invocation &invocation)
{
    return int(invocation.number(u"pagesize"_s, INT_MAX));
}

// Returned by value, so that people() and invitations() can append a column of their own without
// changing the other person lists.
QList<Column> personColumns()
{
    return {
        {u"ID"_s, u"id"_s},     {u"First name"_s, u"firstName"_s}, {u"Last name"_s, u"lastName"_s},
        {u"City"_s, u"city"_s}, {u"Country"_s, u"country"_s},
    };
}

// A list of persons, a page of the whole.
void printPersons(Invocation &invocation, const Answer<QList<Person>> &answer,
                  QList<Column> columns, const QString &what)
{
    const QJsonArray rows = recordRows(answer.value);
    invocation.print(
        Report(rows, answer.metadata)
            .table(columns, rows)
            .line(pagingLine(answer.metadata, uint(page(invocation)), uint(pageSize(invocation)),
                             answer.value.size(), what, u"No "_s + what)));
}

// The user's own person id, as the provider knows the account of --user.
QString ownId(Invocation &invocation)
{
    // This costs a request of its own before the one the command is about, and both count against
    // the session's overall deadline.
    const auto answer = invocation.session().fetch(invocation.provider().requestPersonSelf());
    // fetch() throws for every outcome but success, so this catches the remaining case: a
    // successful answer without a usable person. Without the check an empty id would go into the
    // next request.
    if (!answer.value.isValid()) {
        throw Failure{Exit::Status, u"the provider names no person for the account"_s,
                      answer.metadata};
    }
    return answer.value.id();
}

double coordinate(const Invocation &invocation, const QString &text, double limit,
                  const QString &what)
{
    // `limit` is the largest magnitude allowed, itself included: with 90, "90" and "-90" pass and
    // "90.5" is refused. Trimming allows a blank after the comma, as in "52.5, 13.4", where the
    // second part arrives as " 13.4".
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > limit) {
        // The arg() overload with several strings replaces all places in one pass, so a "%1" typed
        // by the user is printed as it is and not filled in.
        invocation.usageError(
            u"%1 takes degrees from -%2 to %2, not '%3'"_s.arg(what, QString::number(limit), text));
    }
    return value;
}

// --- persons and accounts --------------------------------------------------------------------

void person(Invocation &invocation)
{
    const bool self = invocation.isSet(u"self"_s);
    const QString id = invocation.argument(0);
    if (self == !id.isEmpty()) {
        invocation.usageError(self ? u"give either ID or --self"_s
                                   : u"missing argument ID (or --self)"_s);
    }
    Provider provider = invocation.provider();
    const auto answer = invocation.session().fetch(self ? provider.requestPersonSelf()
                                                        : provider.requestPerson(id));
    if (!answer.value.isValid()) {
        throw Failure{Exit::Status,
                      self ? u"the provider names no person for the account"_s
                           : u"the provider has no person "_s + id,
                      answer.metadata};
    }
    const QJsonObject record = recordJson(answer.value);
    QList<Column> fields = {
        {u"ID"_s, u"id"_s},
        {u"First name"_s, u"firstName"_s},
        {u"Last name"_s, u"lastName"_s},
        {u"Birthday"_s, u"birthday"_s},
        {u"City"_s, u"city"_s},
        {u"Country"_s, u"country"_s},
        {u"Home page"_s, u"homepage"_s},
        {u"Avatar"_s, u"avatarUrl"_s},
    };
    if (answer.value.latitude() != 0.0 || answer.value.longitude() != 0.0) {
        fields.append({u"Latitude"_s, u"latitude"_s});
        fields.append({u"Longitude"_s, u"longitude"_s});
    }
    // Every further profile field the provider sent, under its own name.
    const QStringList keys = answer.value.extendedAttributes().keys();
    for (const QString &key : keys) {
        fields.append({key, u"extendedAttributes."_s + key});
    }
    invocation.print(Report(record, answer.metadata).details(fields, record));
}

void people(Invocation &invocation)
{
    const bool byName = invocation.isSet(u"name"_s);
    const bool near = invocation.isSet(u"near"_s);
    // Equal flags mean that both or neither were given; past this check, a false byName implies
    // --near.
    if (byName == near) {
        invocation.usageError(u"give either --name TEXT or --near LAT,LON"_s);
    }
    Provider provider = invocation.provider();
    if (byName) {
        // Options that the search by name can't honour are refused rather than silently ignored.
        if (invocation.isSet(u"distance"_s)) {
            invocation.usageError(u"--distance goes with --near"_s);
        }
        if (invocation.isSet(u"all"_s)) {
            invocation.usageError(u"--all goes with --near: a search by name has one page"_s);
        }
        printPersons(invocation,
                     invocation.session().fetch(
                         provider.requestPersonSearchByName(invocation.value(u"name"_s))),
                     personColumns(), u"persons"_s);
        return;
    }
    // split() keeps empty parts, so "52.5," passes the count below with an empty second part,
    // which coordinate() then refuses as no number. A decimal comma, as in "52,5,13,4", gives four
    // parts and fails the count.
    const QStringList position = invocation.value(u"near"_s).split(u',');
    // This has to come before at(0) and at(1), which need both parts to exist, and it counts on
    // usageError() not returning.
    if (position.size() != 2) {
        invocation.usageError(u"--near takes LAT,LON, not '%1'"_s.arg(invocation.value(u"near"_s)));
    }
    const double latitude = coordinate(invocation, position.at(0), 90, u"the latitude"_s);
    const double longitude = coordinate(invocation, position.at(1), 180, u"the longitude"_s);
    // Stays 0 without --distance, so leaving the option out and giving "--distance 0" send the
    // same request.
    double distance = 0.0;
    if (invocation.isSet(u"distance"_s)) {
        bool ok = false;
        distance = invocation.value(u"distance"_s).toDouble(&ok);
        // Neither NaN nor infinity is less than zero, so the sign test alone would accept both;
        // isfinite() rejects them. Zero is allowed.
        if (!ok || !std::isfinite(distance) || distance < 0) {
            invocation.usageError(
                u"--distance takes kilometres, not '%1'"_s.arg(invocation.value(u"distance"_s)));
        }
    }
    QList<Column> columns = personColumns();
    // Providers tell how far each person is in a profile field of their own.
    columns.append({u"Distance"_s, u"extendedAttributes.distance"_s});
    // The lambda creates a new job for each page number that fetchPaged() passes in. It captures
    // locals by reference, which holds because the pages are fetched before this call ends.
    printPersons(invocation,
                 fetchPaged(invocation, page(invocation), pageSize(invocation),
                            [&](int number, int size) {
                                return provider.requestPersonSearchByLocation(
                                    latitude, longitude, distance, number, size);
                            }),
                 columns, u"persons"_s);
}

void loginCheck(Invocation &invocation)
{
    // This must come before loadCredentials(): the first provider() call of the session is what
    // puts the credentials of --user into the provider.
    Provider provider = invocation.provider();
    // Both strings are filled by loadCredentials() through references.
    QString user;
    QString password;
    // The pair that --user and its password put into the provider.
    if (!provider.loadCredentials(user, password) || user.isEmpty()) {
        // Covers a provider that holds no credentials as well as one that holds an empty name;
        // neither leaves a login to check.
        invocation.usageError(u"give the login to check with --user NAME"_s);
    }
    // Only the login name goes into the printed record; the password is passed to checkLogin() and
    // nowhere else.
    confirm(invocation, provider.checkLogin(user, password), {{u"login"_s, user}},
            u"The provider accepts the login %1."_s.arg(user));
}

void postLocation(Invocation &invocation)
{
    const double latitude = coordinate(invocation, invocation.argument(0), 90.0, u"LATITUDE"_s);
    const double longitude = coordinate(invocation, invocation.argument(1), 180.0, u"LONGITUDE"_s);
    const QString city = invocation.argument(2);
    const QString country = invocation.argument(3);
    confirm(invocation, invocation.provider().postLocation(latitude, longitude, city, country),
            QJsonObject{{u"latitude"_s, latitude},
                        {u"longitude"_s, longitude},
                        {u"city"_s, city},
                        {u"country"_s, country}},
            u"Stored the account's position."_s);
}

// The new account's password comes from the environment, never from the command line that
// every user of the machine can see.
void registerAccount(Invocation &invocation)
{
    const QString login = invocation.argument(0);
    const QString mail = invocation.value(u"mail"_s);
    const QByteArray password = qgetenv("SORVANE_NEW_PASSWORD");
    if (mail.isEmpty()) {
        invocation.usageError(u"register needs --mail ADDRESS"_s);
    }
    if (password.isEmpty()) {
        invocation.usageError(u"register reads the new account's password from "
                              u"SORVANE_NEW_PASSWORD"_s);
    }
    const QString firstName = invocation.value(u"first-name"_s);
    const QString lastName = invocation.value(u"last-name"_s);
    confirm(invocation,
            invocation.provider().registerAccount(login, QString::fromLocal8Bit(password), mail,
                                                  firstName, lastName),
            QJsonObject{{u"login"_s, login},
                        {u"mail"_s, mail},
                        {u"firstName"_s, firstName},
                        {u"lastName"_s, lastName}},
            u"Registered the account %1."_s.arg(login));
}

// --- friends and fans -----------------------------------------------------------------------

void friends(Invocation &invocation)
{
    QString id = invocation.argument(0);
    // Without ID the account's own id has to be looked up first, because requestFriends() is given
    // a person id in either case.
    if (id.isEmpty()) {
        id = ownId(invocation);
    }
    Provider provider = invocation.provider();
    printPersons(
        invocation,
        fetchPaged(invocation, page(invocation), pageSize(invocation),
                   [&](int number, int size) { return provider.requestFriends(id, number, size); }),
        personColumns(), u"friends"_s);
}

void invitations(Invocation &invocation)
{
    const bool sent = invocation.isSet(u"sent"_s);
    // Equal flags again mean both or neither, and the two lists come from different requests, so
    // exactly one must be chosen.
    if (sent == invocation.isSet(u"received"_s)) {
        invocation.usageError(u"give either --sent or --received"_s);
    }
    Provider provider = invocation.provider();
    // Creating the job doesn't start it; fetch() does. The job deletes itself once it has
    // finished, so it must go to fetch() once and not be used afterwards.
    auto *job = sent ? provider.requestSentInvitations(page(invocation), pageSize(invocation))
                     : provider.requestReceivedInvitations(page(invocation), pageSize(invocation));
    QList<Column> columns = personColumns();
    // Each invitation arrives as a Person, with its text among the further profile fields, so the
    // column reads it from there.
    columns.append({u"Message"_s, u"extendedAttributes.message"_s});
    printPersons(invocation, invocation.session().fetch(job), columns, u"invitations"_s);
}

void invite(Invocation &invocation)
{
    const QString to = invocation.argument(0);
    // --message is optional here, and without it the invitation goes out with an empty text;
    // send() uses required() for its text instead.
    confirm(invocation, invocation.provider().inviteFriend(to, invocation.value(u"message"_s)),
            {{u"to"_s, to}}, u"Invited %1."_s.arg(to));
}

void approve(Invocation &invocation)
{
    // The id of the person who sent the invitation. The printed record names it "person", as in
    // decline() and unfriend(), while invite() and send() call theirs "to".
    const QString from = invocation.argument(0);
    confirm(invocation, invocation.provider().approveFriendship(from), {{u"person"_s, from}},
            u"You and %1 are friends now."_s.arg(from));
}

void decline(Invocation &invocation)
{
    const QString from = invocation.argument(0);
    confirm(invocation, invocation.provider().declineFriendship(from), {{u"person"_s, from}},
            u"Declined the invitation of %1."_s.arg(from));
}

void unfriend(Invocation &invocation)
{
    const QString to = invocation.argument(0);
    // Despite its name, confirm() puts no question to the user here: the friendship ends as soon
    // as the provider accepts the request.
    confirm(invocation, invocation.provider().cancelFriendship(to), {{u"person"_s, to}},
            u"You and %1 are no longer friends."_s.arg(to));
}

void fans(Invocation &invocation)
{
    // Fetches a single page through fetch(), not fetchPaged(), which is why the command table
    // offers the paging options here but not --all.
    printPersons(invocation,
                 invocation.session().fetch(invocation.provider().requestFans(
                     invocation.argument(0), invocation.number(u"page"_s),
                     invocation.number(u"pagesize"_s))),
                 personColumns(), u"fans"_s);
}

void fan(Invocation &invocation)
{
    // The id of a content item, not of a person as in the friend commands.
    const QString id = invocation.argument(0);
    confirm(invocation, invocation.provider().becomeFan(id), {{u"id"_s, id}},
            u"You are a fan of content item %1 now."_s.arg(id));
}

// --- messages -------------------------------------------------------------------------------

// The --status option: a word of the protocol or the provider's own number.
Message::Status messageStatus(const Invocation &invocation)
{
    const QString text = invocation.value(u"status"_s);
    // Words are tried before numbers and in any case: "Read" is found at index 1, which is the
    // protocol's number for it.
    const qsizetype word = statusWords.indexOf(text.toLower());
    if (word >= 0) {
        return Message::Status(word);
    }
    bool ok = false;
    // The number isn't limited to those with a word, so a provider's own status can be asked for:
    // "7" becomes Status(7), which statusWord() shows as "7" again.
    const int number = text.toInt(&ok);
    if (!ok) {
        invocation.usageError(
            u"--status takes unread, read, answered or a number, not '%1'"_s.arg(text));
    }
    return Message::Status(number);
}

// Shared by the list in messages() and the single view in message(). The body is left to the
// latter, which appends it to a copy.
const QList<Column> messageColumns = {
    {u"ID"_s, u"id"_s}, {u"Sent"_s, u"sent"_s, Format::Date}, {u"From"_s, u"from"_s},
    {u"To"_s, u"to"_s}, {u"Status"_s, u"statusName"_s},       {u"Subject"_s, u"subject"_s},
};

void messages(Invocation &invocation)
{
    Provider provider = invocation.provider();
    const QString id = invocation.argument(0);
    if (id.isEmpty()) {
        if (invocation.isSet(u"status"_s)) {
            invocation.usageError(u"--status needs a FOLDER"_s);
        }
        const auto answer = invocation.session().fetch(provider.requestFolders());
        const QJsonArray rows = recordRows(answer.value);
        invocation.print(Report(rows, answer.metadata)
                             .table({{u"ID"_s, u"id"_s},
                                     {u"Name"_s, u"name"_s},
                                     {u"Messages"_s, u"messageCount"_s},
                                     {u"Type"_s, u"type"_s}},
                                    rows));
        return;
    }
    Folder folder;
    folder.setId(id);
    auto *job = invocation.isSet(u"status"_s)
                    ? provider.requestMessages(folder, messageStatus(invocation))
                    : provider.requestMessages(folder);
    const auto answer = invocation.session().fetch(job);
    const QJsonArray rows = recordRows(answer.value);
    Report report(rows, answer.metadata);
    report.table(messageColumns, rows);
    if (answer.value.isEmpty()) {
        report.line(u"No messages in folder %1."_s.arg(id));
    }
    invocation.print(report);
}

void message(Invocation &invocation)
{
    Folder folder;
    folder.setId(invocation.argument(0));
    const QString id = invocation.argument(1);
    const auto answer =
        invocation.session().fetch(invocation.provider().requestMessage(folder, id));
    if (!answer.value.isValid()) {
        throw Failure{Exit::Status,
                      u"the provider has no message %1 in folder %2"_s.arg(id, folder.id()),
                      answer.metadata};
    }
    const QJsonObject record = recordJson(answer.value);
    QList<Column> fields = messageColumns;
    fields.append({u"Body"_s, u"body"_s});
    invocation.print(Report(record, answer.metadata).details(fields, record));
}

void send(Invocation &invocation)
{
    Message message;
    message.setTo(invocation.argument(0));
    // An omitted subject is sent as it is, while the next line insists on a text. The sender isn't
    // set here either.
    message.setSubject(invocation.value(u"subject"_s));
    message.setBody(invocation.required(u"message"_s));
    // The printed record repeats the recipient and the subject but not the body.
    confirm(invocation, invocation.provider().postMessage(message),
            {{u"to"_s, message.to()}, {u"subject"_s, message.subject()}},
            u"Sent the message to %1."_s.arg(message.to()));
}

// --- activities -----------------------------------------------------------------------------

void activities(Invocation &invocation)
{
    const auto answer = invocation.session().fetch(invocation.provider().requestActivities());
    const QJsonArray rows = recordRows(answer.value);
    invocation.print(Report(rows, answer.metadata)
                         .table({{u"ID"_s, u"id"_s},
                                 {u"Time"_s, u"timestamp"_s, Format::Date},
                                 {u"Person"_s, u"associatedPerson.id"_s},
                                 {u"Message"_s, u"message"_s},
                                 {u"Link"_s, u"link"_s}},
                                rows));
}

void postActivity(Invocation &invocation)
{
    // The words of the command line become one text, so quotes aren't needed: the arguments Hello,
    // big and world give "Hello big world".
    const QString text = invocation.arguments().join(u' ');
    // Trimming is for the test only: arguments made of blanks alone count as missing, but any
    // other text is posted with its blanks unchanged.
    if (text.trimmed().isEmpty()) {
        invocation.usageError(u"missing argument TEXT"_s);
    }
    confirm(invocation, invocation.provider().postActivity(text), {{u"message"_s, text}},
            u"Posted to the activity feed."_s);
}

} // namespace

QList<Command> socialCommands()
{
    const QList<QCommandLineOption> paging = pagingOptions();
    return {
        {u"person"_s,
         {u"[ID]"_s},
         u"Show a person, or the account with --self"_s,
         u"Shows the person's names, home town, position, avatar and every further profile "
         u"field the provider sends. --self shows the account of --user."_s,
         {{u"self"_s, u"The account of --user instead of ID."_s}},
         Service::Person,
         person,
         false,
         {u"sorvane person kaiaw"_s, u"sorvane --user demo person --self"_s}},
        {u"people"_s,
         {},
         u"Find persons by name or near a position"_s,
         u"--name TEXT finds persons whose names match; --near LAT,LON (degrees) finds persons "
         u"near the position, within --distance kilometres when it is given."_s,
         QList<QCommandLineOption>{
             {u"name"_s, u"Persons whose names match the text."_s, u"TEXT"_s},
             {u"near"_s, u"Persons near the position, in degrees."_s, u"LAT,LON"_s},
             {u"distance"_s, u"With --near: at most this many kilometres away."_s, u"KM"_s},
             allPagesOption(),
             maxRecordsOption()} +
             paging,
         Service::Person,
         people,
         false,
         {u"sorvane people --name lucia"_s, u"sorvane people --near 52.52,13.405 --distance 50"_s}},
        {u"login-check"_s,
         {},
         u"Ask the provider whether the login of --user is valid"_s,
         u"Sends the name of --user and its password (SORVANE_PASSWORD or the prompt); exits "
         u"with 0 when the provider accepts them and 4 when it does not."_s,
         {},
         Service::Person,
         loginCheck,
         false,
         {u"sorvane --user demo login-check"_s}},
        {u"register"_s,
         {u"LOGIN"_s},
         u"Create an account on the provider"_s,
         u"Registers LOGIN with the e-mail address --mail and the password in "
         u"SORVANE_NEW_PASSWORD (never on the command line); the provider's status says why "
         u"it refuses one. Needs no --user."_s,
         {{u"mail"_s, u"The new account's e-mail address."_s, u"ADDRESS"_s},
          {u"first-name"_s, u"The new account's first name."_s, u"NAME"_s},
          {u"last-name"_s, u"The new account's last name."_s, u"NAME"_s}},
         Service::Person,
         registerAccount,
         false,
         {u"SORVANE_NEW_PASSWORD=... sorvane register tamsin --mail tamsin@example.org"_s}},
        {u"location"_s,
         {u"LATITUDE"_s, u"LONGITUDE"_s, u"[CITY]"_s, u"[COUNTRY]"_s},
         u"Store the account's position and home town"_s,
         u"LATITUDE and LONGITUDE in degrees, sent as given; CITY and COUNTRY are sent empty "
         u"when left out. Needs --user."_s,
         {},
         Service::Person,
         postLocation,
         false,
         {u"sorvane --user demo location 52.520008 13.404954 Wrenford Arcadia"_s}},
        {u"friends"_s,
         {u"[ID]"_s},
         u"List the friends of a person, or of the account"_s,
         u"Without ID, the friends of the account of --user."_s,
         QList<QCommandLineOption>{allPagesOption(), maxRecordsOption()} + paging,
         Service::Friend,
         friends,
         false,
         {u"sorvane friends kaiaw"_s, u"sorvane --user demo friends"_s}},
        {u"invitations"_s,
         {},
         u"List the friend invitations the account sent or received"_s,
         u"Needs --sent or --received, and --user. Shows the message of each invitation."_s,
         QList<QCommandLineOption>{
             {u"sent"_s, u"The invitations the account sent that wait for an answer."_s},
             {u"received"_s, u"The invitations the account received."_s}} +
             paging,
         Service::Friend,
         invitations,
         false,
         {u"sorvane --user demo invitations --received"_s,
          u"sorvane --user demo invitations --sent"_s}},
        {u"invite"_s,
         {u"USER"_s},
         u"Invite a person to be a friend"_s,
         u"Sends the invitation with --message, or with an empty one."_s,
         {{u"message"_s, u"The text of the invitation."_s, u"TEXT"_s}},
         Service::Friend,
         invite,
         false,
         {u"sorvane --user demo invite pvoss --message \"Shall we swap icon ideas?\""_s}},
        {u"approve"_s,
         {u"USER"_s},
         u"Accept the friend invitation of a person"_s,
         u"Answers an invitation that USER sent to the account."_s,
         {},
         Service::Friend,
         approve,
         false,
         {u"sorvane --user demo approve tomasz"_s}},
        {u"decline"_s,
         {u"USER"_s},
         u"Decline the friend invitation of a person"_s,
         u"Answers an invitation that USER sent to the account."_s,
         {},
         Service::Friend,
         decline,
         false,
         {u"sorvane --user demo decline amara"_s}},
        {u"unfriend"_s,
         {u"USER"_s},
         u"End a friendship"_s,
         u"Asks nothing: the friendship is gone once the provider says so."_s,
         {},
         Service::Friend,
         unfriend,
         false,
         {u"sorvane --user demo unfriend mbrandt"_s}},
        {u"fans"_s,
         {u"CONTENT-ID"_s},
         u"List the fans of a content item"_s,
         u"The persons who became fans of the item."_s,
         paging,
         Service::Fan,
         fans,
         false,
         {u"sorvane fans 1001"_s, u"sorvane fans 1001 --pagesize 2 --page 1"_s}},
        {u"fan"_s,
         {u"CONTENT-ID"_s},
         u"Become a fan of a content item"_s,
         u"Makes the account of --user a fan of the item."_s,
         {},
         Service::Fan,
         fan,
         false,
         {u"sorvane --user demo fan 1011"_s}},
        {u"messages"_s,
         {u"[FOLDER]"_s},
         u"List the message folders, or the messages of one"_s,
         u"Without FOLDER, the account's folders with their ids; with it, the folder's messages, "
         u"only those of one status with --status."_s,
         {{u"status"_s, u"Only messages of this status: unread, read, answered or a number."_s,
           u"STATUS"_s}},
         Service::Message,
         messages,
         false,
         {u"sorvane --user demo messages"_s, u"sorvane --user demo messages 0 --status unread"_s},
         {{u"status"_s, {u"unread"_s, u"read"_s, u"answered"_s}, true}}},
        {u"message"_s,
         {u"FOLDER"_s, u"ID"_s},
         u"Show one message"_s,
         u"Shows the message with its text. Providers take a message read once it is shown."_s,
         {},
         Service::Message,
         message,
         false,
         {u"sorvane --user demo message 0 1"_s}},
        {u"send"_s,
         {u"USER"_s},
         u"Send a message to a person"_s,
         u"Needs --message; --subject is optional."_s,
         {{u"subject"_s, u"The subject line."_s, u"TEXT"_s},
          {u"message"_s, u"The text of the message."_s, u"TEXT"_s}},
         Service::Message,
         send,
         false,
         {u"sorvane --user demo send kaiaw --subject \"Ultrawide crops\" --message \"Thanks, they fit my screen.\""_s}},
        {u"activities"_s,
         {},
         u"Show the activity feed"_s,
         u"The latest entries of the feed, with the person each is about."_s,
         {},
         Service::Activity,
         activities,
         false,
         {u"sorvane activities"_s, u"sorvane --json activities"_s}},
        {u"post-activity"_s,
         {u"TEXT..."_s},
         u"Post a text to the activity feed"_s,
         u"Posts the words of TEXT, joined by blanks, as the account of --user."_s,
         {},
         Service::Activity,
         postActivity,
         false,
         {u"sorvane --user demo post-activity Released Aurora Borealis Wallpapers 2.2"_s}},
    };
}

} // namespace SorvaneCli
