// The social commands of sorvane against the demo provider: persons and accounts, friends and
// fans, messages and activities, as tables and as JSON, with their exit statuses. The reads come
// first; the writes after them are checked by what the reads show afterwards.

#include "clifixture.h"
#include "strictsuite.h"

#include <QTest>

// Runs sorvane's social commands one after another against a single demo provider, which lives
// from initTestCase to cleanupTestCase, so what one test writes is there for the next. A test
// starts the program through demo() without a login or through signedIn() with one, then compares
// the exit status, the text, the table columns or the JSON. The statuses it expects are 0 for
// success, 2 for arguments that don't add up, 4 for a request that is refused and 6 when a command
// needs an account and has none. Qt Test runs the slots in the order they are declared, so that
// order is part of the test.
class CliSocialTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, but not before
    // initTestCase, so the starting of the provider is outside its reach.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    // If this check fails, Qt Test runs none of the test functions, which saves a long list of
    // follow-on failures from a provider that isn't there.
    void initTestCase() { QVERIFY(m_demo.start()); }
    void cleanupTestCase() { m_demo.stop(); }

    void help_data();
    void help();
    void person();
    void personSelf();
    void people_data();
    void people();
    void everyone();
    void loginCheck();
    void friendsAndInvitations();
    void fans();
    void messages();
    void activities();
    void usageErrors_data();
    void usageErrors();

    // The writes have to stay below the reads. messages() expects one message in Sent and
    // messageWrites() makes it two; activities() expects exactly five entries and activityWrites()
    // adds one; friendshipWrites() uses up the invitations that friendsAndInvitations() lists.
    void friendshipWrites();
    void fanWrites();
    void messageWrites();
    void activityWrites();
    void locationAndRegistration();

private:
    // Passes no user and no password, which suits public reads and the checks that a command
    // without an account ends with status 6.
    Run demo(const QStringList &arguments) const { return m_demo.run(arguments); }
    /// The program as the demo account.
    Run signedIn(const QStringList &arguments) const
    {
        // The global option --user goes before the command's own arguments. The password travels
        // in the environment, not on the command line.
        return m_demo.run(QStringList{u"--user"_s, demoUser} + arguments,
                          {u"SORVANE_PASSWORD="_s + demoPassword});
    }

    // Shared by all tests and not reset between them. A new test that writes must leave the lists
    // that later tests compare in the state they expect.
    DemoProvider m_demo;
};

void CliSocialTest::help_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("arguments");
    const QList<std::pair<QString, QString>> commands = {
        {u"person"_s, u"[ID]"_s},       {u"people"_s, QString()},
        {u"login-check"_s, QString()},  {u"friends"_s, u"[ID]"_s},
        {u"invitations"_s, QString()},  {u"invite"_s, u"USER"_s},
        {u"approve"_s, u"USER"_s},      {u"decline"_s, u"USER"_s},
        {u"unfriend"_s, u"USER"_s},     {u"fans"_s, u"CONTENT-ID"_s},
        {u"fan"_s, u"CONTENT-ID"_s},    {u"messages"_s, u"[FOLDER]"_s},
        {u"message"_s, u"FOLDER ID"_s}, {u"send"_s, u"USER"_s},
        {u"activities"_s, QString()},   {u"post-activity"_s, u"TEXT..."_s},
        {u"register"_s, u"LOGIN"_s},    {u"location"_s, u"LATITUDE LONGITUDE [CITY] [COUNTRY]"_s},
    };
    for (const auto &[command, arguments] : commands) {
        // The command doubles as the row's name, so a failure report says which command's help is
        // wrong.
        QTest::newRow(qPrintable(command)) << command << arguments;
    }
}

void CliSocialTest::help()
{
    QFETCH(QString, command);
    QFETCH(QString, arguments);
    // Help goes through runSorvane and not m_demo, because no provider's answer is part of it.
    const Run run = runSorvane({command, u"--help"_s});
    QCOMPARE(run.status, 0);
    // Cuts out the first line, so the argument text must end the usage line itself and can't be
    // matched by something further down.
    const QString usage = run.out.section(u'\n', 0, 0);
    QVERIFY2(usage.startsWith(u"Usage: sorvane "_s + command), qPrintable(run.out));
    QVERIFY2(usage.endsWith(arguments), qPrintable(usage));
    QVERIFY(run.out.contains(u"--help"_s));
    QCOMPARE(run.err, QString());
    const Run overview = runSorvane({u"--help"_s});
    // The command must open a line of the general help, indented by two blanks. The word boundary
    // keeps neighbours apart: without it the row "fan" would be satisfied by "fans", and "message"
    // by "messages".
    QVERIFY(overview.out.contains(QRegularExpression(u"\\n  "_s + command + u"\\b"_s)));
}

void CliSocialTest::person()
{
    const Run shown = demo({u"person"_s, u"kaiaw"_s});
    QCOMPARE(shown.status, 0);
    // Labels are padded to 16 characters, so "First name:" with its 11 gets 5 blanks and "Avatar:"
    // with its 7 gets 9. The line feed at the end makes the check cover the whole value, not just
    // its beginning.
    QVERIFY2(shown.out.contains(u"First name:     Kaia\n"_s), qPrintable(shown.out));
    QVERIFY(shown.out.contains(u"Birthday:       1986-02-11\n"_s));
    QVERIFY(shown.out.contains(u"Avatar:         "_s + m_demo.base() + u"avatars/kaiaw.svg\n"_s));
    // Further profile fields under their own names.
    QVERIFY(shown.out.contains(u"company:        Nightlight Studio\n"_s));

    const QJsonObject record =
        demo({u"--json"_s, u"person"_s, u"kaiaw"_s}).json().value(u"data"_s).toObject();
    QCOMPARE(record.value(u"id"_s).toString(), u"kaiaw"_s);
    // The expected number goes through float because the latitude is held in single precision.
    // Near 69.6 that can be off by some millionths, more than QCOMPARE tolerates between doubles,
    // so the plain literal 69.6496 would not match.
    QCOMPARE(record.value(u"latitude"_s).toDouble(), double(69.6496f));
    QCOMPARE(record.value(u"extendedAttributes"_s).toObject().value(u"ircnick"_s).toString(),
             u"kaia_w"_s);

    // No avatar of their own: none is shown.
    const QJsonObject ingrid =
        demo({u"--json"_s, u"person"_s, u"ingridh"_s}).json().value(u"data"_s).toObject();
    // This asks for the key with an explicit null. A missing key would give an undefined value,
    // for which isNull() is false.
    QVERIFY(ingrid.value(u"avatarUrl"_s).isNull());

    // An unknown person is a refused request and not a usage error: status 4, with the provider's
    // code 101 passed on to the error output.
    const Run unknown = demo({u"person"_s, u"nobody"_s});
    QCOMPARE(unknown.status, 4);
    QVERIFY2(unknown.err.contains(u"101"_s), qPrintable(unknown.err));
}

void CliSocialTest::personSelf()
{
    // The arguments are fine here and just the account is missing, hence 6 and not 2.
    QCOMPARE(demo({u"person"_s, u"--self"_s}).status, 6);
    const Run self = signedIn({u"--json"_s, u"person"_s, u"--self"_s});
    QCOMPARE(self.status, 0);
    QCOMPARE(self.json().value(u"data"_s).toObject().value(u"id"_s).toString(), demoUser);
}

void CliSocialTest::people_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("ids");
    // Left empty for a search by name, where people() then skips the comparison of distances.
    QTest::addColumn<QStringList>("distances");

    // Part of a name is enough: "Wend" finds kaiaw, whose last name is Wendhollow.
    QTest::newRow("by name") << QStringList{u"--name"_s, u"Wend"_s} << QStringList{u"kaiaw"_s}
                             << QStringList();
    // The limit of 600 is what ends this list. The next person, ingridh, is at 838.2, as the row
    // below shows.
    QTest::newRow("near, nearest first")
        << QStringList{u"--near"_s, u"52.52,13.405"_s, u"--distance"_s, u"600"_s}
        << QStringList{u"demo"_s, u"mbrandt"_s, u"tomasz"_s}
        << QStringList{u"0.0"_s, u"1.8"_s, u"517.2"_s};
    // Pages count from 0, so page 1 of size 2 holds the third and fourth nearest. It continues the
    // order of the row above: demo and mbrandt fill page 0, tomasz and ingridh come next.
    QTest::newRow("near, one page")
        << QStringList{u"--near"_s, u"52.52,13.405"_s, u"--pagesize"_s, u"2"_s, u"--page"_s, u"1"_s}
        << QStringList{u"tomasz"_s, u"ingridh"_s} << QStringList{u"517.2"_s, u"838.2"_s};
}

void CliSocialTest::people()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, distances);
    const Run run = demo(QStringList{u"people"_s} + arguments);
    QCOMPARE(run.status, 0);
    const Table table = Table::read(run.out);
    QVERIFY(table.aligned);
    QCOMPARE(table.column(u"ID"_s), ids);
    if (!distances.isEmpty()) {
        QCOMPARE(table.column(u"Distance"_s), distances);
    }
}

// An empty name matches every person of the store, in the order of its data.
void CliSocialTest::everyone()
{
    // The expected ids are taken from the provider's own data file, so the order compared is the
    // order of that file.
    QStringList expected;
    for (const auto &record : dataRecords(u"persons.xml"_s, u"person"_s)) {
        expected.append(record.value(u"personid"_s));
    }
    // Guards the comparison below: if the file could not be read, an empty list might otherwise
    // equal an empty answer.
    QCOMPARE(expected.size(), 8);
    const Run run = demo({u"--json"_s, u"people"_s, u"--name"_s, QString()});
    QCOMPARE(run.status, 0);
    QCOMPARE(ids(run.data()), expected);
}

void CliSocialTest::loginCheck()
{
    const Run accepted = signedIn({u"login-check"_s});
    QCOMPARE(accepted.status, 0);
    QCOMPARE(accepted.out, u"The provider accepts the login demo.\n"_s);
    // Calls m_demo directly because signedIn() would supply the right password.
    const Run refused = m_demo.run({u"--user"_s, demoUser, u"login-check"_s},
                                   {u"SORVANE_PASSWORD=not-the-password"_s});
    QCOMPARE(refused.status, 4);
    QVERIFY2(refused.err.contains(u"login not valid"_s), qPrintable(refused.err));
    // Without a login this command has nothing to check, so it counts as a usage error with status
    // 2, unlike the 6 of the commands that merely need an account.
    QCOMPARE(demo({u"login-check"_s}).status, 2);
}

void CliSocialTest::friendsAndInvitations()
{
    // Three friends at two per page. The closing line counts entries from 1 but pages from 0, so
    // the first page reads "1-2 of 3 (page 0)" and names page 1 as the next.
    const Run page = demo({u"friends"_s, u"kaiaw"_s, u"--pagesize"_s, u"2"_s});
    QCOMPARE(page.status, 0);
    QCOMPARE(Table::read(page.out).column(u"ID"_s), QStringList({u"demo"_s, u"mbrandt"_s}));
    QVERIFY2(page.out.contains(u"Friends 1-2 of 3 (page 0), next: --page 1."_s),
             qPrintable(page.out));

    // Without an id, the account's own friends.
    const Run own = signedIn({u"--json"_s, u"friends"_s});
    QCOMPARE(own.status, 0);
    QCOMPARE(ids(own.data()), QStringList({u"kaiaw"_s, u"mbrandt"_s, u"lucia.r"_s}));
    // The same command without an id means the account's own friends, so it needs an account,
    // while the list of a named person above did not.
    QCOMPARE(demo({u"friends"_s}).status, 6);

    const Run received = signedIn({u"invitations"_s, u"--received"_s});
    QCOMPARE(received.status, 0);
    const Table table = Table::read(received.out);
    // These two are the invitations that friendshipWrites() later answers, tomasz with an approval
    // and amara with a refusal.
    QCOMPARE(table.column(u"ID"_s), QStringList({u"tomasz"_s, u"amara"_s}));
    QVERIFY(table.column(u"Message"_s).first().contains(u"Kestrel"_s));
    QCOMPARE(Table::read(signedIn({u"invitations"_s, u"--sent"_s}).out).column(u"ID"_s),
             QStringList{u"ingridh"_s});
    QCOMPARE(demo({u"invitations"_s, u"--sent"_s}).status, 6);
}

void CliSocialTest::fans()
{
    const Run fans = demo({u"--json"_s, u"fans"_s, u"1001"_s});
    QCOMPARE(fans.status, 0);
    QCOMPARE(ids(fans.data()), QStringList({u"mbrandt"_s, u"lucia.r"_s, u"ingridh"_s, u"demo"_s}));
    // The total comes from the answer's metadata and must agree with the four ids listed.
    QCOMPARE(fans.json().value(u"meta"_s).toObject().value(u"totalItems"_s).toInt(), 4);
    QCOMPARE(demo({u"fans"_s, u"999999"_s}).status, 4);
}

void CliSocialTest::messages()
{
    QCOMPARE(demo({u"messages"_s}).status, 6);
    // Without a folder the command lists the folders; with one it lists the messages in it. Folder
    // ids follow this order from 0, so 0 is the Inbox with 3 messages, 1 is Sent and 3 is the
    // empty Archive.
    const Table folders = Table::read(signedIn({u"messages"_s}).out);
    QCOMPARE(folders.column(u"Name"_s),
             QStringList({u"Inbox"_s, u"Sent"_s, u"Trash"_s, u"Archive"_s}));
    QCOMPARE(folders.column(u"Messages"_s), QStringList({u"3"_s, u"1"_s, u"1"_s, u"0"_s}));

    const Run inbox = signedIn({u"messages"_s, u"0"_s});
    QCOMPARE(inbox.status, 0);
    const Table table = Table::read(inbox.out);
    QCOMPARE(table.column(u"Status"_s), QStringList({u"unread"_s, u"read"_s, u"answered"_s}));
    QCOMPARE(table.column(u"From"_s), QStringList({u"kaiaw"_s, u"lucia.r"_s, u"mbrandt"_s}));
    // The table shortens times to the minute, while the JSON checked further down keeps the
    // seconds and the UTC offset.
    QCOMPARE(table.column(u"Sent"_s).first(), u"2024-02-18 09:02"_s);

    // The filter takes a name or a number. "answered" finds message 3, whose JSON status is 2, and
    // "1" finds message 2, the one the table calls read.
    const Run answered =
        signedIn({u"--json"_s, u"messages"_s, u"0"_s, u"--status"_s, u"answered"_s});
    QCOMPARE(ids(answered.data()), QStringList{u"3"_s});
    const QJsonObject first = answered.data().first().toObject();
    QCOMPARE(first.value(u"status"_s).toInt(), 2);
    QCOMPARE(first.value(u"statusName"_s).toString(), u"answered"_s);
    QCOMPARE(first.value(u"sent"_s).toString(), u"2023-12-02T17:40:05+01:00"_s);
    QCOMPARE(ids(signedIn({u"--json"_s, u"messages"_s, u"0"_s, u"--status"_s, u"1"_s}).data()),
             QStringList{u"2"_s});

    // An empty folder is a valid answer with status 0 and a line saying so. A folder that doesn't
    // exist, like 9, ends with 4.
    const Run empty = signedIn({u"messages"_s, u"3"_s});
    QCOMPARE(empty.status, 0);
    QVERIFY(empty.out.contains(u"No messages in folder 3."_s));
    QCOMPARE(signedIn({u"messages"_s, u"9"_s}).status, 4);

    // Message 3 is already answered, so showing it leaves the unread message 1 alone, which
    // messageWrites() still needs.
    const Run one = signedIn({u"message"_s, u"0"_s, u"3"_s});
    QCOMPARE(one.status, 0);
    QVERIFY2(one.out.contains(u"Subject:  Minimal Gradients on two screens\n"_s),
             qPrintable(one.out));
    QVERIFY(one.out.contains(u"Body:     Do the gradients line up"_s));
    QCOMPARE(signedIn({u"message"_s, u"0"_s, u"99"_s}).status, 4);
}

void CliSocialTest::activities()
{
    const Run feed = demo({u"activities"_s});
    QCOMPARE(feed.status, 0);
    const Table table = Table::read(feed.out);
    // The feed is not sorted by id; its newest entry comes first, which activityWrites() relies on
    // when it looks for its own post.
    QCOMPARE(table.column(u"ID"_s), QStringList({u"3"_s, u"1"_s, u"5"_s, u"2"_s, u"4"_s}));
    QCOMPARE(table.column(u"Person"_s).first(), u"mbrandt"_s);
    QCOMPARE(table.column(u"Link"_s).first(), m_demo.base() + u"pages/content/1001.html"_s);

    const QJsonArray entries = demo({u"--json"_s, u"activities"_s}).data();
    // Index 1 is the second row of the table above, the entry with id 1.
    const QJsonObject kaia = entries.at(1).toObject();
    QCOMPARE(kaia.value(u"timestamp"_s).toString(), u"2024-02-18T08:40:10+01:00"_s);
    const QJsonObject person = kaia.value(u"associatedPerson"_s).toObject();
    QCOMPARE(person.value(u"id"_s).toString(), u"kaiaw"_s);
    QCOMPARE(person.value(u"lastName"_s).toString(), u"Wendhollow"_s);
    QCOMPARE(person.value(u"avatarUrl"_s).toString(), m_demo.base() + u"avatars/kaiaw.svg"_s);
}

void CliSocialTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("person, nothing") << QStringList{u"person"_s};
    // An id and --self each name a person, so giving both is as wrong as giving neither.
    QTest::newRow("person, both") << QStringList{u"person"_s, u"kaiaw"_s, u"--self"_s};
    QTest::newRow("people, nothing") << QStringList{u"people"_s};
    QTest::newRow("people, both") << QStringList{u"people"_s, u"--name"_s, u"a"_s, u"--near"_s,
                                                 u"1,2"_s};
    QTest::newRow("people, one number") << QStringList{u"people"_s, u"--near"_s, u"52.5"_s};
    QTest::newRow("people, words") << QStringList{u"people"_s, u"--near"_s, u"north,east"_s};
    // A latitude ends at 90 degrees, so 91 is rejected although it is a proper number.
    QTest::newRow("people, beyond the pole") << QStringList{u"people"_s, u"--near"_s, u"91,0"_s};
    QTest::newRow("people, distance a word")
        << QStringList{u"people"_s, u"--near"_s, u"1,2"_s, u"--distance"_s, u"far"_s};
    // A distance needs a point to measure from, which a search by name doesn't have.
    QTest::newRow("people, distance by name")
        << QStringList{u"people"_s, u"--name"_s, u"a"_s, u"--distance"_s, u"5"_s};
    QTest::newRow("invitations, neither") << QStringList{u"invitations"_s};
    QTest::newRow("invitations, both")
        << QStringList{u"invitations"_s, u"--sent"_s, u"--received"_s};
    QTest::newRow("invite, nobody") << QStringList{u"invite"_s};
    QTest::newRow("fans, page a word")
        << QStringList{u"fans"_s, u"1001"_s, u"--page"_s, u"first"_s};
    QTest::newRow("messages, status a word")
        << QStringList{u"messages"_s, u"0"_s, u"--status"_s, u"lost"_s};
    QTest::newRow("messages, status without folder")
        << QStringList{u"messages"_s, u"--status"_s, u"read"_s};
    QTest::newRow("message, no id") << QStringList{u"message"_s, u"0"_s};
    QTest::newRow("send, no text") << QStringList{u"send"_s, u"kaiaw"_s, u"--subject"_s, u"x"_s};
    QTest::newRow("post-activity, no text") << QStringList{u"post-activity"_s};
    // Text made of blanks counts as no text at all.
    QTest::newRow("post-activity, blanks") << QStringList{u"post-activity"_s, u"  "_s};
    // In a URL path two dots mean the level above, so they can't serve as an id. The answer must
    // be 2, not the 4 of an unknown person.
    QTest::newRow("person, id ..") << QStringList{u"person"_s, u".."_s};
}

void CliSocialTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    // Signed in on purpose: without an account some of these commands could end with 6 and hide
    // the usage error being tested.
    const Run run = signedIn(arguments);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QString());
    // A mistake in the arguments gives one line on the error output and nothing on the standard
    // output, so scripts don't read a message as data.
    QCOMPARE(run.errLines().size(), 1);
}

void CliSocialTest::friendshipWrites()
{
    // The refused attempt must leave nothing behind, or the same invitation just below could not
    // succeed.
    QCOMPARE(demo({u"invite"_s, u"pvoss"_s}).status, 6);
    const Run invited =
        signedIn({u"invite"_s, u"pvoss"_s, u"--message"_s, u"Hello from the CLI"_s});
    QCOMPARE(invited.status, 0);
    QCOMPARE(invited.out, u"Invited pvoss.\n"_s);
    // A second invitation to the same person is refused, and the list read next shows pvoss once,
    // after the earlier ingridh.
    QCOMPARE(signedIn({u"invite"_s, u"pvoss"_s}).status, 4);
    const Table sent = Table::read(signedIn({u"invitations"_s, u"--sent"_s}).out);
    QCOMPARE(sent.column(u"ID"_s), QStringList({u"ingridh"_s, u"pvoss"_s}));
    QCOMPARE(sent.column(u"Message"_s).last(), u"Hello from the CLI"_s);

    QCOMPARE(signedIn({u"approve"_s, u"tomasz"_s}).out, u"You and tomasz are friends now.\n"_s);
    // Approving uses up the invitation, so a repeat finds nothing to approve.
    QCOMPARE(signedIn({u"approve"_s, u"tomasz"_s}).status, 4);
    QCOMPARE(signedIn({u"decline"_s, u"amara"_s}).out, u"Declined the invitation of amara.\n"_s);
    QCOMPARE(signedIn({u"unfriend"_s, u"mbrandt"_s}).out,
             u"You and mbrandt are no longer friends.\n"_s);
    QCOMPARE(signedIn({u"unfriend"_s, u"mbrandt"_s}).status, 4);
    // The list began as kaiaw, mbrandt, lucia.r. Unfriending took out mbrandt, approving put
    // tomasz at the end, and amara is absent because she was declined.
    QCOMPARE(ids(signedIn({u"--json"_s, u"friends"_s}).data()),
             QStringList({u"kaiaw"_s, u"lucia.r"_s, u"tomasz"_s}));
    QCOMPARE(Table::read(signedIn({u"invitations"_s, u"--received"_s}).out).rows.size(), 0);
}

void CliSocialTest::fanWrites()
{
    const Run fan = signedIn({u"fan"_s, u"1002"_s});
    QCOMPARE(fan.status, 0);
    QCOMPARE(fan.out, u"You are a fan of content item 1002 now.\n"_s);
    // With --json a refusal still prints an answer, whose metadata carries the provider's code
    // 104, while the program's own exit status stays 4.
    const Run again = signedIn({u"--json"_s, u"fan"_s, u"1002"_s});
    QCOMPARE(again.status, 4);
    QCOMPARE(again.json().value(u"meta"_s).toObject().value(u"statusCode"_s).toInt(), 104);
    QCOMPARE(ids(demo({u"--json"_s, u"fans"_s, u"1002"_s}).data()),
             QStringList({u"kaiaw"_s, u"demo"_s}));
}

void CliSocialTest::messageWrites()
{
    const Run sent = signedIn({u"send"_s, u"kaiaw"_s, u"--subject"_s, u"Thanks"_s, u"--message"_s,
                               u"The crops look great."_s});
    QCOMPARE(sent.status, 0);
    QCOMPARE(sent.out, u"Sent the message to kaiaw.\n"_s);
    // Folder 1 is Sent. It held one message before, and the new one goes to the front.
    const QJsonArray outbox = signedIn({u"--json"_s, u"messages"_s, u"1"_s}).data();
    QCOMPARE(outbox.size(), 2);
    QCOMPARE(outbox.first().toObject().value(u"subject"_s).toString(), u"Thanks"_s);
    QCOMPARE(outbox.first().toObject().value(u"to"_s).toString(), u"kaiaw"_s);
    QCOMPARE(signedIn({u"send"_s, u"nobody"_s, u"--message"_s, u"hi"_s}).status, 4);

    // Showing an unread message reads it.
    QCOMPARE(ids(signedIn({u"--json"_s, u"messages"_s, u"0"_s, u"--status"_s, u"unread"_s}).data()),
             QStringList{u"1"_s});
    // This changes the message for good, which is why messages(), expecting it unread, has to run
    // earlier.
    QCOMPARE(signedIn({u"message"_s, u"0"_s, u"1"_s}).status, 0);
    QCOMPARE(
        signedIn({u"--json"_s, u"messages"_s, u"0"_s, u"--status"_s, u"unread"_s}).data().size(),
        0);
}

void CliSocialTest::activityWrites()
{
    QCOMPARE(demo({u"post-activity"_s, u"hello"_s}).status, 6);
    // The words arrive as three arguments and are joined by single blanks into one text.
    const Run posted = signedIn({u"post-activity"_s, u"Trying"_s, u"the"_s, u"feed"_s});
    QCOMPARE(posted.status, 0);
    QCOMPARE(posted.out, u"Posted to the activity feed.\n"_s);
    const QJsonObject newest = demo({u"--json"_s, u"activities"_s}).data().first().toObject();
    QCOMPARE(newest.value(u"message"_s).toString(), u"Trying the feed"_s);
    QCOMPARE(newest.value(u"associatedPerson"_s).toObject().value(u"id"_s).toString(), demoUser);
    // The time depends on when the test runs, so the check asks for a readable timestamp and no
    // particular value.
    QVERIFY(QDateTime::fromString(newest.value(u"timestamp"_s).toString(), Qt::ISODate).isValid());
    // A text that is too long ends with 4 like other refused requests, not with the usage error 2.
    const Run tooLong = signedIn({u"post-activity"_s, QString(401, u'x')});
    QCOMPARE(tooLong.status, 4);
}

// The account's position is stored as given and read back; a new account is registered with the
// password from the environment, once.
void CliSocialTest::locationAndRegistration()
{
    QCOMPARE(demo({u"location"_s, u"52.5"_s, u"13.4"_s}).status, 6);
    const Run stored =
        signedIn({u"location"_s, u"52.520008"_s, u"13.404954"_s, u"Wrenford"_s, u"Arcadia"_s});
    QCOMPARE(stored.status, 0);
    QCOMPARE(stored.out, u"Stored the account's position.\n"_s);
    const QJsonObject self =
        signedIn({u"--json"_s, u"person"_s, u"--self"_s}).json().value(u"data"_s).toObject();
    QCOMPARE(self.value(u"city"_s).toString(), u"Wrenford"_s);
    QCOMPARE(self.value(u"country"_s).toString(), u"Arcadia"_s);
    // The position comes back in single precision, which near 52.5 is off by up to about 0.000002.
    // The tolerance of 0.00001 allows for that and still notices a changed fifth decimal place or
    // so.
    QVERIFY(qAbs(self.value(u"latitude"_s).toDouble() - 52.520008) < 1e-5);
    QVERIFY(qAbs(self.value(u"longitude"_s).toDouble() - 13.404954) < 1e-5);
    QCOMPARE(signedIn({u"location"_s, u"91"_s, u"0"_s}).status, 2);

    const QStringList newAccount{u"register"_s,           u"tamsin.g"_s,     u"--mail"_s,
                                 u"tamsin@example.org"_s, u"--first-name"_s, u"Tamsin"_s};
    // Without a password in the environment this is a usage error, and nothing is registered: the
    // same arguments succeed in the next run.
    QCOMPARE(m_demo.run(newAccount).status, 2);
    const Run registered = m_demo.run(newAccount, {u"SORVANE_NEW_PASSWORD=lantern-fen-9"_s});
    QCOMPARE(registered.status, 0);
    QCOMPARE(registered.out, u"Registered the account tamsin.g.\n"_s);
    // The login is taken now, so the identical request is refused.
    const Run again = m_demo.run(newAccount, {u"SORVANE_NEW_PASSWORD=lantern-fen-9"_s});
    QCOMPARE(again.status, 4);
}

// Runs with a core application, without a display. The moc file is included below because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(CliSocialTest)
#include "tst_cli_social.moc"
