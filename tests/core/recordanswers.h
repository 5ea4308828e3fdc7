/*
 * Builds complete answers as bytes from nothing but a record name and a count, so equal arguments
 * give equal bytes and tests can be repeated. recordAnswer() numbers its records from 1, lets
 * item() choose the markup by name and has envelope() put status and totals around it;
 * nestedAnswer() makes one deep tree instead. The small helpers derive their values from the
 * record's number, mostly by remainders that keep them in a valid range. The pieces are joined as
 * they are, with no escaping, so any text added here must already be valid XML in UTF-8.
 */
#ifndef SORVANE_TEST_RECORDANSWERS_H
#define SORVANE_TEST_RECORDANSWERS_H

// Generated answers of every record type but Content, as OCS servers send them: each record with
// all its fields and the structure the record reads (nested comments and forums, targets,
// publisher fields with options, achievement options, dependencies and progress, structured
// person fields and open children, private data entries), with references and non-ASCII text.
// Shared by the differential suite and the speed rows of the records.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

/// Every built-in record: RECORD(fuzz name, class) for each.
#define SORVANE_TEST_RECORDS(RECORD)                                                               \
    RECORD(accountbalance, AccountBalance)                                                         \
    RECORD(config, Config)                                                                         \
    RECORD(achievement, Achievement)                                                               \
    RECORD(forum, Forum)                                                                           \
    RECORD(topic, Topic)                                                                           \
    RECORD(category, Category)                                                                     \
    RECORD(comment, Comment)                                                                       \
    RECORD(content, Content)                                                                       \
    RECORD(distribution, Distribution)                                                             \
    RECORD(downloaditem, DownloadItem)                                                             \
    RECORD(homepagetype, HomePageType)                                                             \
    RECORD(knowledgebaseentry, KnowledgeBaseEntry)                                                 \
    RECORD(license, License)                                                                       \
    RECORD(activity, Activity)                                                                     \
    RECORD(folder, Folder)                                                                         \
    RECORD(message, Message)                                                                       \
    RECORD(person, Person)                                                                         \
    RECORD(event, Event)                                                                           \
    RECORD(project, Project)                                                                       \
    RECORD(buildservice, BuildService)                                                             \
    RECORD(buildservicejob, BuildServiceJob)                                                       \
    RECORD(buildservicejoboutput, BuildServiceJobOutput)                                           \
    RECORD(publisher, Publisher)                                                                   \
    RECORD(publisherfield, PublisherField)                                                         \
    RECORD(remoteaccount, RemoteAccount)                                                           \
    RECORD(privatedata, PrivateData)

namespace Sorvane::Test {

namespace RecordAnswers {

// Plain decimal digits, with a minus sign for negative numbers, independent of the locale.
inline QByteArray num(int n) { return QByteArray::number(n); }

// A text with a reference and non-ASCII characters, different for each n.
inline QByteArray prose(int n)
{
    // The accented letter and the dash are written as UTF-8 bytes. A hexadecimal escape takes in
    // all hexadecimal digits that follow, so after one there must be another character, such as
    // the blank here, or the end of the literal. The reference stays in the bytes for the reader
    // to resolve.
    return "Notes &amp; plans " + num(n) + " for the caf\xC3\xA9 \xE2\x80\x94 rebuilt weekly";
}

inline QByteArray date(int n)
{
    // The remainders keep the date valid for any n from 0: month 1 to 9, day 10 to 19, minute 20
    // to 29. For n = 12 this gives 2021-04-12T10:22:00+02:00. The result has a fixed 25
    // characters, which the private data entry relies on when it cuts off the offset.
    return "2021-0" + num(1 + n % 9) + "-1" + num(n % 10) + "T10:2" + num(n % 10) + ":00+02:00";
}

// One comment with `depth` levels of replies below it, two per level at the top.
inline QByteArray comment(int n, int depth)
{
    QByteArray children;
    // Replies are numbered 2n and 2n + 1, like the nodes of a binary tree, so ids don't repeat
    // within one tree. With a depth of 2, comment 5 has the replies 10 and 11, and below them 20
    // to 23. Above a depth of 3 a comment gets a single reply, which keeps deep trees from
    // doubling in size at those levels.
    if (depth > 0) {
        children = "<children>" + comment(n * 2, depth - 1) +
                   (depth > 3 ? QByteArray() : comment(n * 2 + 1, depth - 1)) + "</children>";
    }
    return "<comment><id>" + num(n) + "</id><subject>Re: build " + num(n) + "</subject><text>" +
           prose(n) + "</text><childcount>" + num(depth > 0 ? 2 : 0) + "</childcount><user>writer" +
           num(n % 17) + "</user><date>" + date(n) + "</date><score>" + num(n % 100) + "</score>" +
           children + "</comment>";
}

inline QByteArray forum(int n, int depth)
{
    QByteArray children;
    // One child per level, with the number doubled: forum 3 at a depth of 2 holds 6, which holds
    // 12. The recursion ends at depth 0, where the children element is left out altogether.
    if (depth > 0) {
        children = "<children>" + forum(n * 2, depth - 1) + "</children>";
    }
    return "<forum><id>" + num(n) + "</id><name>Board " + num(n) + "</name><description>" +
           prose(n) + "</description><date>" + date(n) + "</date><icon>https://forum.example/i/" +
           num(n) + ".png</icon><childcount>" + num(depth > 0 ? 1 : 0) + "</childcount><topics>" +
           num(n % 40) + "</topics>" + children + "</forum>";
}

inline QByteArray person(int n)
{
    // Mixes plain fields with structured ones, a city that wraps a name and a list of interests.
    // The numbers stay in range: for n = 35 the birthday is 1975-09-15, latitudes run from 0.25 to
    // 89.25 and longitudes from -0.5 to -179.5.
    return "<person details=\"full\"><personid>member" + num(n) +
           "</personid><privacy>0</privacy>"
           "<firstname>Ail\xC3\xAE" +
           num(n) +
           "</firstname><lastname>Orvane</lastname>"
           "<gender>x</gender><homepage>https://home.example/" +
           num(n) +
           "</homepage>"
           "<avatarpic>https://avatars.example/" +
           num(n) + ".png</avatarpic><avatarpicfound>" + num(n % 2) +
           "</avatarpicfound><birthday>19" + num(70 + n % 30) + "-0" + num(1 + n % 9) + "-1" +
           num(n % 10) +
           "</birthday><city><name>Velmar</name></city><country>Nordland</country>"
           "<latitude>" +
           num(n % 90) + ".25</latitude><longitude>-" + num(n % 180) + ".5</longitude><ircnick>m" +
           num(n) +
           "</ircnick><favouritemusic>folk &amp; jazz"
           "</favouritemusic><interests><interest>maps</interest><interest>trains</interest>"
           "</interests><description>" +
           prose(n) + "</description></person>";
}

inline QByteArray achievement(int n)
{
    // The order of the names matches the cases of the switch below, so the type written and the
    // form of its progress belong together. Change both or neither. The index comes from n % 4, so
    // n must not be negative.
    static const char *const types[] = {"flowing", "stepped", "namedsteps", "set"};
    const int type = n % 4;
    QByteArray progress;
    switch (type) {
    case 0:
        // The remainder is put after the point without padding: n = 8 gives 0.8 and n = 12 gives
        // 0.12.
        progress = "0." + num(n % 100);
        break;
    case 1:
        progress = num(n % 10);
        break;
    case 2:
        progress = "Stage " + num(n % 5);
        break;
    default:
        // The type "set" reports its progress as child elements where the others have plain text.
        progress = "<reached>first</reached><reached>second " + num(n) + "</reached>";
        break;
    }
    // The integer division gives three achievements in a row the same content, so 3, 4 and 5 all
    // belong to 1. Dependencies name the two numbers before this one, which for the first record
    // are 0 and -1, ids that no record in the answer has.
    return "<achievement><id>" + num(n) + "</id><content_id>" + num(n / 3) +
           "</content_id><name>"
           "Badge " +
           num(n) + "</name><description>" + prose(n) +
           "</description><explanation>"
           "Finish " +
           num(n % 9) + " tasks</explanation><points>" + num(n % 50) +
           "</points><image>"
           "https://badges.example/" +
           num(n) + ".svg</image><dependencies><achievement_id>" + num(n - 1) +
           "</achievement_id><achievement_id>" + num(n - 2) +
           "</achievement_id></dependencies><visibility>" + (n % 3 == 0 ? "secret" : "visible") +
           "</visibility><type>" + types[type] +
           "</type><options><option>one</option><option>two &amp; three</option></options><steps>" +
           num(n % 10) + "</steps><progress>" + progress + "</progress></achievement>";
}

// The names compared are the first arguments of the macro above. They are not always the element's
// name: an account balance arrives as a person, a download item and a knowledge base entry as
// content, a build job as buildjob. The result is the bare record, without an envelope.
inline QByteArray item(QByteArrayView record, int n)
{
    const QByteArray id = num(n);
    if (record == "accountbalance") {
        return "<person><balance>" + num(n % 1000) + "." + num(n % 100) +
               "</balance><currency>EUR</currency></person>";
    }
    if (record == "config") {
        // These entries have no element of their own around them and sit directly in the data
        // section, so recordAnswer() asks for them just once.
        return "<version>1.7</version><website>store.example</website><host>api.store.example"
               "</host><contact>desk@store.example</contact><ssl>true</ssl>";
    }
    if (record == "achievement") {
        return achievement(n);
    }
    if (record == "forum") {
        // Two levels below the top make three forums per record. The totals in the envelope count
        // the top one alone.
        return forum(n, 2);
    }
    if (record == "topic") {
        return "<topic><id>" + id + "</id><forumId>" + num(n % 20) + "</forumId><user>writer" +
               num(n % 17) + "</user><date>" + date(n) + "</date><subject>Topic " + id +
               "</subject><content>" + prose(n) + "</content><comments>" + num(n % 30) +
               "</comments></topic>";
    }
    if (record == "category") {
        return "<category><id>" + id + "</id><name>Section " + id +
               "</name><display_name>Section " + id + " of the store</display_name></category>";
    }
    if (record == "comment") {
        // Two levels of replies make seven comments per record, so an answer with 100 records
        // holds 700 of them.
        return comment(n, 2);
    }
    if (record == "distribution") {
        return "<distribution><id>" + id + "</id><name>Distro " + id + "</name></distribution>";
    }
    if (record == "downloaditem") {
        // The ampersand in the link is written as a reference, so the reader has to turn it back
        // before the address is right.
        return "<content><downloadway>" + num(n % 2) +
               "</downloadway><downloadlink>"
               "https://files.example/d/" +
               id +
               "?a=1&amp;b=2</downloadlink><mimetype>"
               "application/x-tar</mimetype><packagename>pkg" +
               id +
               "</packagename>"
               "<packagerepository>main</packagerepository><gpgfingerprint>AB12CD34EF" +
               id + "</gpgfingerprint><gpgsignature>sig" + id + "</gpgsignature></content>";
    }
    if (record == "homepagetype") {
        return "<homepagetype><id>" + id + "</id><name>Homepage kind " + id +
               "</name></homepagetype>";
    }
    if (record == "knowledgebaseentry") {
        return "<content><id>" + id + "</id><status>open</status><contentId>" + num(n % 50) +
               "</contentId><user>writer" + num(n % 17) + "</user><changed>" + date(n) +
               "</changed><description>" + prose(n) + "</description><answer>Restart it " + id +
               "</answer><comments>" + num(n % 4) + "</comments><detailpage>https://kb.example/" +
               id + "</detailpage><name>Question " + id + "</name><extra>e</extra></content>";
    }
    if (record == "license") {
        return "<license><id>" + id + "</id><name>License " + id +
               "</name><link>"
               "https://licenses.example/" +
               id + "</link></license>";
    }
    if (record == "activity") {
        // The person's fields lie flat in the activity instead of in an element of their own. Id
        // and picture use the same remainder, so they belong to the same member.
        return "<activity><id>" + id + "</id><personid>member" + num(n % 90) +
               "</personid>"
               "<avatarpic>https://avatars.example/" +
               num(n % 90) +
               ".png</avatarpic>"
               "<firstname>Ail\xC3\xAE</firstname><lastname>Orvane</lastname><timestamp>" +
               date(n) + "</timestamp><type>2</type><message>" + prose(n) +
               "</message><link>"
               "https://store.example/p/" +
               id + "</link></activity>";
    }
    if (record == "folder") {
        return "<folder><id>" + id + "</id><name>Folder " + id + "</name><messagecount>" +
               num(n % 99) + "</messagecount><type>inbox</type></folder>";
    }
    if (record == "message") {
        // The status runs through 0, 1 and 2, so three messages in a row cover three different
        // states.
        return "<message><id>" + id + "</id><messagefrom>member" + num(n % 90) +
               "</messagefrom><messageto>member" + num(n % 70) + "</messageto><senddate>" +
               date(n) + "</senddate><status>" + num(n % 3) + "</status><subject>Hello " + id +
               "</subject><body>" + prose(n) + "</body></message>";
    }
    if (record == "person") {
        return person(n);
    }
    if (record == "event") {
        // The start is a date with a UTC offset but no time, the end a bare date, two forms the
        // reader has to cope with. Starts fall on days 1 to 9 and ends on days 10 to 19, so an
        // event doesn't end before it starts: n = 3 runs from the 4th to the 13th.
        return "<event><id>" + id + "</id><name>Meetup " + id + "</name><description>" + prose(n) +
               "</description><category>1</category><startdate>2021-05-0" + num(1 + n % 9) +
               "+02:00</startdate><enddate>2021-05-1" + num(n % 10) + "</enddate><user>writer" +
               num(n % 17) +
               "</user><latitude>48.1</latitude><longitude>11.5</longitude>"
               "<homepage>https://events.example/" +
               id +
               "</homepage><country>Nordland</country>"
               "<city>Velmar</city><organizer><name>Club " +
               id +
               "</name></organizer><tags>a,b"
               "</tags></event>";
    }
    if (record == "project") {
        // The developers are one text with a line feed between the names, not a list of elements.
        return "<project><projectid>" + id + "</projectid><name>Tool " + id + "</name><version>2." +
               num(n % 10) + "</version><license>GPL</license><url>https://code.example/" + id +
               "</url><summary>A tool</summary><description>" + prose(n) +
               "</description>"
               "<developers>Ail\xC3\xAE Orvane\nBren "
               "Tal</developers><requirements>qt6</requirements>"
               "<specfile>Name: tool" +
               id + "</specfile></project>";
    }
    if (record == "buildservice") {
        // Target ids go up in threes, so services don't share any: service 1 has 3, 4 and 5,
        // service 2 has 6, 7 and 8. Just the last target also carries an architecture.
        return "<buildservice><id>" + id + "</id><name>Builder " + id +
               "</name><registrationurl>"
               "https://build.example/r/" +
               id + "</registrationurl><supportedtargets><target><id>" + num(n * 3) +
               "</id><name>Nordix 12</name></target><target><id>" + num(n * 3 + 1) +
               "</id><name>Nordix 13</name></target><target><id>" + num(n * 3 + 2) +
               "</id><name>Velm "
               "4</name><arch>x86</arch></target></supportedtargets></buildservice>";
    }
    if (record == "buildservicejob") {
        return "<buildjob><id>" + id + "</id><project>" + num(n % 30) + "</project><buildservice>" +
               num(n % 4) + "</buildservice><target>" + num(n % 7) + "</target><name>Job " + id +
               "</name><status>1</status><progress>0." + num(n % 100) + "</progress><message>" +
               prose(n) + "</message><url>https://build.example/j/" + id + "</url></buildjob>";
    }
    if (record == "buildservicejoboutput") {
        // A line of plain text without an element; recordAnswer() puts the output element around
        // all the lines together.
        return "[" + id + "] compiling unit " + id + ".cpp &amp; linking";
    }
    if (record == "publisher") {
        // The two fields differ on purpose: the list has options, the string has none. The targets
        // are bare names here, whereas a build service gives them as elements with an id.
        return "<publisher><id>" + id + "</id><name>Outlet " + id +
               "</name><registrationurl>"
               "https://pub.example/r/" +
               id +
               "</registrationurl><fields><field><fieldtype>"
               "string</fieldtype><name>user</name><fieldsize>20</fieldsize><required>true"
               "</required></field><field><fieldtype>list</fieldtype><name>channel</name>"
               "<fieldsize>1</fieldsize><required>false</required><options><option>stable</option>"
               "<option>beta</option></options></field></fields><supportedtargets><target>Nordix"
               "</target><target>Velm</target></supportedtargets></publisher>";
    }
    if (record == "publisherfield") {
        return "<field><fieldtype>string</fieldtype><name>name" + id + "</name><data>value " + id +
               "</data></field>";
    }
    if (record == "remoteaccount") {
        return "<remoteaccount><id>" + id + "</id><type>1</type><typeid>svc" + num(n % 5) +
               "</typeid><data>d" + id + "</data><login>member" + id + "</login><password>pw" + id +
               "</password></remoteaccount>";
    }
    if (record == "privatedata") {
        // The first 19 characters leave out the offset, so n = 1 gives 2021-02-11T10:21:00. Having
        // a fixed time of its own, the entry is not stamped with the moment of reading, and its
        // timestamp can be compared between two readings.
        return "<privatedata><key>setting." + id + "</key><value>" + prose(n) +
               "</value><timestamp>" + date(n).first(19) + "</timestamp></privatedata>";
    }
    // A name without a branch, "content" among them, yields empty bytes and no error.
    return QByteArray();
}

inline QByteArray envelope(const QByteArray &data, int count)
{
    // Total and page size are both the given count, so the answer presents itself as a single full
    // page. The number is taken on trust from the caller and not counted from the data.
    return "<?xml version=\"1.0\"?>\n<ocs><meta><status>ok</status><statuscode>100</statuscode>"
           "<message></message><totalitems>" +
           num(count) + "</totalitems><itemsperpage>" + num(count) +
           "</itemsperpage></meta><data>" + data + "</data></ocs>\n";
}

} // namespace RecordAnswers

/// Whether the record comes alone in an answer (its whole "data" section, or an element that
/// holds the answer's every entry) rather than as a list.
inline bool comesAlone(QByteArrayView record)
{
    // Private data belongs here although its entries are separate elements: together they fill one
    // record.
    return record == "config" || record == "privatedata" || record == "buildservicejoboutput";
}

/// An answer with `count` records of the type (or, for one that comes alone, one record made of
/// `count` parts: config entries, private data entries, lines of a build output).
inline QByteArray recordAnswer(QByteArrayView record, int count)
{
    QByteArray data;
    if (record == "buildservicejoboutput") {
        data = "<output>";
    }
    // Numbering starts at 1. With a count of 0 the loop adds nothing, and the answer has an empty
    // data section or, for a build output, an empty output element.
    for (int n = 1; n <= count; ++n) {
        // The first pass writes the standard entries and later ones add a single element each. The
        // names repeat after eight, so n = 2 and n = 10 both produce extension2, with the texts
        // "on 2" and "on 10".
        if (record == "config" && n > 1) {
            // Servers add entries of their own to the configuration, a few kinds of them.
            const QByteArray kind = "extension" + RecordAnswers::num(n % 8);
            data += "<" + kind + ">on " + RecordAnswers::num(n) + "</" + kind + ">";
        } else {
            data += RecordAnswers::item(record, n);
        }
        // Inside a build output this is the line break of the text itself; between elements it is
        // mere white space.
        data += '\n';
    }
    if (record == "buildservicejoboutput") {
        data += "</output>";
    }
    return RecordAnswers::envelope(data, count);
}

/// A comment (or forum) tree `levels` deep, one record per level.
inline QByteArray nestedAnswer(QByteArrayView record, int levels)
{
    // Any name other than "forum" gives a tree of comments.
    const QByteArray name = record == "forum" ? "forum" : "comment";
    QByteArray open, close;
    // Opening parts are appended and closing parts prepended, so they mirror each other: for two
    // levels the end reads comment, children, comment. The innermost record gets no children
    // element. Being a loop, this needs no stack however deep the tree, unlike the recursive
    // comment() and forum().
    for (int level = 1; level <= levels; ++level) {
        open += "<" + name + "><id>" + RecordAnswers::num(level) + "</id><name>L" +
                RecordAnswers::num(level) + "</name><subject>S</subject>" +
                (level < levels ? "<children>" : "");
        close.prepend((level < levels ? "</children>" : "") + QByteArray("</" + name + ">"));
    }
    // The count is 1 because the whole tree hangs from a single record at the top.
    return RecordAnswers::envelope(open + close, 1);
}

} // namespace Sorvane::Test

#endif
