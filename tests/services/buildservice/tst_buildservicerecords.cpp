// The build service records as the provider's answers fill them: projects, build services with
// their targets, build jobs in every state with their output, publishers with their fields and
// targets, stored publisher fields and remote accounts.

#include "jobfixture.h"
#include "recordfixture.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include <Sorvane/buildservice.h>
#include <Sorvane/buildservicejob.h>
#include <Sorvane/buildservicejoboutput.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/listjob.h>
#include <Sorvane/project.h>
#include <Sorvane/publisher.h>
#include <Sorvane/publisherfield.h>
#include <Sorvane/remoteaccount.h>
#include <Sorvane/target.h>

#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;
using namespace Qt::StringLiterals;

namespace {

// Puts XML answers on a local server and checks the records that the provider's list and item jobs
// make of them. The constants here are the answers for the larger list tests, which refer to their
// records by position, so reordering them breaks the expectations. In a test, answer() has to come
// before the fetch it is meant for, and a later call sets the answer for the fetches after it.
// Tests of single details hand their XML straight to readRecord() or readRecords(), or use one
// table row per field.
const QByteArray Projects = R"(
<project>
  <projectid>41</projectid>
  <name>quillpad</name>
  <version>2.4.1</version>
  <license>MIT</license>
  <url>https://quillpad.example.org</url>
  <summary>A note pad that keeps its lines</summary>
  <description>Notes, lists and sketches, kept in plain text.</description>
  <developers>Mara Quill
Oren Vasko</developers>
  <requirements>libquill-dev</requirements>
  <specfile>Name: quillpad
Version: 2.4.1</specfile>
</project>
<project>
  <projectid>42</projectid>
  <name>tallyhook</name>
  <developers>Ines Dorrow</developers>
</project>
<user>
  <projectid>43</projectid>
  <name>fernlight</name>
</user>
)";

// The three services differ in shape: the first has a target without an id, the second has its
// targets written without any space between them and a field after the list, and the third has no
// targets at all. buildServices() relies on each of these.
const QByteArray BuildServices = R"(
<buildservice>
  <id>1</id>
  <name>Loomworks Builder</name>
  <registrationurl>https://loomworks.example.org/register</registrationurl>
  <supportedtargets>
    <target><id>deb-12</id><name>Loom Linux 12</name></target>
    <target><id>rpm-40</id><name>Fern OS 40</name></target>
    <target><name>Unnamed target</name></target>
  </supportedtargets>
</buildservice>
<buildservice>
  <id>2</id>
  <name>Kilnhouse</name>
  <supportedtargets><target><id>a</id><name>A</name></target><target><id>b</id><name>B</name></target><target><id>c</id><name>C</name></target></supportedtargets>
  <registrationurl>https://kilnhouse.example.org/join</registrationurl>
</buildservice>
<buildservice>
  <id>3</id>
  <name>Bare</name>
</buildservice>
)";

// One job for each of the states 1, 2, 3 and 0, in that order. Only the first has all its fields;
// the others carry what jobs() checks for their state.
const QByteArray Jobs = R"(
<buildjob>
  <id>501</id>
  <project>41</project>
  <buildservice>1</buildservice>
  <target>deb-12</target>
  <name>quillpad for Loom Linux 12</name>
  <status>1</status>
  <progress>0.25</progress>
  <url>https://loomworks.example.org/jobs/501</url>
  <message>Compiling</message>
</buildjob>
<buildjob><id>502</id><project>41</project><status>2</status><progress>1</progress></buildjob>
<buildjob><id>503</id><project>41</project><status>3</status><message>Missing header</message></buildjob>
<buildjob><id>504</id><project>41</project><status>0</status></buildjob>
)";

// The first publisher collects the variations of a field: complete, without size and requirement,
// with options of which the last is empty, and without a type. Its targets are plain text, whereas
// a build service gives each target an id and a name. The second publisher has its fields written
// without space between them.
const QByteArray Publishers = R"(
<publisher>
  <id>7</id>
  <name>Shelfside Store</name>
  <registrationurl>https://shelfside.example.org/signup</registrationurl>
  <fields>
    <field>
      <fieldtype>string</fieldtype>
      <name>Title</name>
      <fieldsize>20</fieldsize>
      <required>true</required>
    </field>
    <field>
      <fieldtype>longtext</fieldtype>
      <name>Description</name>
    </field>
    <field>
      <fieldtype>item</fieldtype>
      <name>Category</name>
      <fieldsize>1</fieldsize>
      <required>True</required>
      <options>
        <option>Office</option>
        <option>Graphics</option>
        <option></option>
      </options>
    </field>
    <field>
      <name>Untyped</name>
      <fieldsize>big</fieldsize>
    </field>
  </fields>
  <supportedtargets>
    <target>deb-12</target>
    <target>rpm-40</target>
  </supportedtargets>
</publisher>
<publisher>
  <id>8</id>
  <name>Tight</name>
  <fields><field><name>a</name><fieldtype>string</fieldtype></field><field><name>b</name><required>1</required></field></fields>
</publisher>
)";

// Keeps the order and adds an empty entry for a target without an id, so one comparison checks
// number, order and content together.
QStringList targetIds(const QList<Target> &targets)
{
    QStringList ids;
    for (const Target &target : targets) {
        ids << target.id;
    }
    return ids;
}

QStringList targetNames(const QList<Target> &targets)
{
    QStringList names;
    for (const Target &target : targets) {
        names << target.name;
    }
    return names;
}

} // namespace

class BuildServiceRecordsTest : public Sorvane::Test::ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void projectList();
    void projectFields_data();
    // The helper reads the XML of the row and compares a single field, so further cases need only
    // a row.
    void projectFields() { checkFieldRow(); }
    void projectListInsideProject();
    void largeSpecFile();
    void buildServices();
    void manyTargets();
    void jobs();
    void jobFields_data();
    void jobFields() { checkFieldRow(); }
    void jobStatus_data();
    void jobStatus();
    void jobOutput();
    void publishers();
    void publisherFieldsBackToBack();
    void storedPublisherFields();
    void remoteAccounts();
    void defaults();

private:
    void answer(const QByteArray &data, int totalItems = -1);
};

void BuildServiceRecordsTest::answer(const QByteArray &data, int totalItems)
{
    // Status 100 marks a success. The default total of -1 is for answers that state no total, the
    // case buildServices() looks at.
    const HttpResponse response = HttpResponse::ocs(data, 100, {}, totalItems);
    // The prefix matches whatever the provider asks for, so the ids passed to requests in these
    // tests do not select an answer; the last call to answer() does. The handler keeps its own
    // copy of the response.
    service.server.routePrefix("/ocs/v1/", [response](const HttpRequest &) { return response; });
}

void BuildServiceRecordsTest::projectList()
{
    answer(Projects, 3);
    Metadata metadata;
    const QList<Project> projects = fetchList(service.provider.requestProjects(), &metadata);
    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(metadata.totalItems(), 3);
    // The ids come from `projectid`, and the list keeps the order of the answer.
    QCOMPARE(idsOf(projects), (QStringList{u"41"_s, u"42"_s, u"43"_s}));

    Project expected;
    expected.setId(u"41"_s);
    expected.setName(u"quillpad"_s);
    expected.setVersion(u"2.4.1"_s);
    expected.setLicense(u"MIT"_s);
    expected.setUrl(u"https://quillpad.example.org"_s);
    expected.setSummary(u"A note pad that keeps its lines"_s);
    expected.setDescription(u"Notes, lists and sketches, kept in plain text."_s);
    // The names are separated by a line break inside the element. The sample therefore starts its
    // second line at the left margin: an indent there would be part of the text.
    expected.setDevelopers({u"Mara Quill"_s, u"Oren Vasko"_s});
    expected.setSpecFile(u"Name: quillpad\nVersion: 2.4.1"_s);
    expected.setRequirements(u"libquill-dev"_s);
    // Compares the whole record, so a value the answer did not contain would fail it just like a
    // missing one.
    QCOMPARE(projects.at(0), expected);
    QVERIFY(projects.at(0).isValid());
    QCOMPARE(projects.at(1).developers(), QList<QString>{u"Ines Dorrow"_s});
    // An element that is absent leaves the field null. This is asked directly, because a
    // comparison with an empty string would accept either.
    QVERIFY(projects.at(1).specFile().isNull());
    // A project may come in a "user" element.
    QCOMPARE(projects.at(2).name(), u"fernlight"_s);

    answer("<project><projectid>42</projectid><name>tallyhook</name></project>");
    const Project one = fetchItem(service.provider.requestProject(u"42"_s), &metadata);
    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(one.name(), u"tallyhook"_s);
}

void BuildServiceRecordsTest::projectFields_data()
{
    addFieldColumns();
    fieldRow<Project>("two developers",
                      "<project><developers>Mara Quill\nOren Vasko</developers>"
                      "</project>",
                      &Project::developers, QList<QString>{u"Mara Quill"_s, u"Oren Vasko"_s});
    // The text is split at each line feed and empty parts are kept, so a line feed at the end
    // yields a second, empty developer.
    fieldRow<Project>("trailing line feed",
                      "<project><developers>Mara Quill\n</developers>"
                      "</project>",
                      &Project::developers, QList<QString>{u"Mara Quill"_s, QString()});
    // Without the element the list is empty; it does not hold one empty name.
    fieldRow<Project>("no developers", "<project><name>x</name></project>", &Project::developers,
                      QList<QString>());
    // When an element is repeated, the last one wins.
    fieldRow<Project>("repeated name", "<project><name>a</name><name>b</name></project>",
                      &Project::name, u"b"_s);
    // An unknown element is entered and not skipped, so a name inside it counts as the project's
    // own. The project list is the exception, as projectListInsideProject() shows.
    fieldRow<Project>("nested element", "<project><meta2><name>deep</name></meta2></project>",
                      &Project::name, u"deep"_s);
    fieldRow<Project>("requirements", "<project><requirements>gcc</requirements></project>",
                      &Project::requirements, u"gcc"_s);
    fieldRow<Project>("id", "<project><projectid>9</projectid></project>", &Project::id, u"9"_s);
    // The URL is kept as the text that was sent, even where it is no URL.
    fieldRow<Project>("url as text", "<project><url>not a url</url></project>", &Project::url,
                      u"not a url"_s);
    // The comparison takes null and empty as equal, so this row does not settle which of the two
    // an empty element gives.
    fieldRow<Project>("empty spec file", "<project><specfile></specfile></project>",
                      &Project::specFile, QString());
}

// A project list inside a project carries nothing any field holds: it is passed over whole,
// children and all, and the project's own fields stay as the project wrote them.
void BuildServiceRecordsTest::projectListInsideProject()
{
    // If the inner list were entered, the last name would win and the project would be called
    // "stray" and carry the inner id. The version after the list and the second project show that
    // reading goes on at the right place.
    answer("<project><projectid>41</projectid><name>quillpad</name>"
           "<projectlist><project><projectid>99</projectid><name>inner</name></project>"
           "<name>stray</name></projectlist><version>2.4.1</version></project>"
           "<project><projectid>42</projectid></project>");
    Metadata metadata;
    const QList<Project> projects = fetchList(service.provider.requestProjects(), &metadata);
    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(idsOf(projects), (QStringList{u"41"_s, u"42"_s}));
    QCOMPARE(projects.at(0).name(), u"quillpad"_s);
    QCOMPARE(projects.at(0).version(), u"2.4.1"_s);
}

void BuildServiceRecordsTest::largeSpecFile()
{
    QByteArray spec;
    // The loop stops once 1 MiB is reached, so the last line can run past it. A line takes at most
    // 40 bytes, 31 before the number, 7 digits and 2 after, which the extra 64 cover.
    spec.reserve(1024 * 1024 + 64);
    while (spec.size() < 1024 * 1024) {
        // Each line carries the offset at which it starts, so no two are alike and a lost or
        // doubled piece changes the text. The lines contain no markup characters and can go into
        // the XML unescaped.
        spec += "BuildRequires: pkgconfig(quill-" + QByteArray::number(spec.size()) + ")\n";
    }
    answer("<project><projectid>41</projectid><specfile>" + spec +
           "</specfile><name>quillpad</name></project>");
    const Project project = fetchItem(service.provider.requestProject(u"41"_s));
    QCOMPARE(project.specFile().toUtf8(), spec);
    // The name follows the long text, so it is found only if the whole spec file was read up to
    // its closing tag.
    QCOMPARE(project.name(), u"quillpad"_s);
}

void BuildServiceRecordsTest::buildServices()
{
    answer(BuildServices);
    Metadata metadata;
    const QList<BuildService> services =
        fetchList(service.provider.requestBuildServices(), &metadata);
    QCOMPARE(metadata.error(), Metadata::Success);
    // Without "totalitems" the list reports what it read.
    QCOMPARE(metadata.totalItems(), 3);
    QCOMPARE(idsOf(services), (QStringList{u"1"_s, u"2"_s, u"3"_s}));

    const BuildService &first = services.at(0);
    QCOMPARE(first.name(), u"Loomworks Builder"_s);
    QCOMPARE(first.url(), u"https://loomworks.example.org/register"_s);
    QCOMPARE(targetIds(first.targets()), (QStringList{u"deb-12"_s, u"rpm-40"_s, QString()}));
    QCOMPARE(targetNames(first.targets()),
             (QStringList{u"Loom Linux 12"_s, u"Fern OS 40"_s, u"Unnamed target"_s}));
    // The list comparison above treats null and empty alike; this line settles that a missing id
    // is null.
    QVERIFY(first.targets().at(2).id.isNull());
    // Targets written back to back, and fields after the list, are all read.
    QCOMPARE(targetIds(services.at(1).targets()), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    QCOMPARE(services.at(1).url(), u"https://kilnhouse.example.org/join"_s);
    // A service without a target list is still read as a record and simply has no targets.
    QVERIFY(services.at(2).targets().isEmpty());

    answer("<buildservice><id>1</id><name>Loomworks Builder</name></buildservice>");
    QCOMPARE(fetchItem(service.provider.requestBuildService(u"1"_s)).name(),
             u"Loomworks Builder"_s);
}

void BuildServiceRecordsTest::manyTargets()
{
    QByteArray targets;
    for (int i = 0; i < 10000; ++i) {
        const QByteArray n = QByteArray::number(i);
        targets += "<target><id>t" + n + "</id><name>Target " + n + "</name></target>";
    }
    // The unknown element at the head of the list must neither count as a target nor end the list.
    // The name after it shows that the reader left the list properly.
    answer("<buildservice><id>1</id><supportedtargets><note>ignored</note>" + targets +
           "</supportedtargets><name>Wide</name></buildservice>");
    const BuildService wide = fetchItem(service.provider.requestBuildService(u"1"_s));
    QCOMPARE(wide.targets().size(), 10000);
    QCOMPARE(wide.targets().at(0), (Target{u"t0"_s, u"Target 0"_s}));
    // With the count, the first and the last target checked, one lost or added along the way would
    // shift this position or the size.
    QCOMPARE(wide.targets().at(9999), (Target{u"t9999"_s, u"Target 9999"_s}));
    QCOMPARE(wide.name(), u"Wide"_s);
}

void BuildServiceRecordsTest::jobs()
{
    answer(Jobs);
    // Listing jobs takes the project's id for its path and is refused without one, so the id is
    // the only thing set.
    Project project;
    project.setId(u"41"_s);
    const QList<BuildServiceJob> jobs =
        fetchList(service.provider.requestBuildServiceJobs(project));
    QCOMPARE(idsOf(jobs), (QStringList{u"501"_s, u"502"_s, u"503"_s, u"504"_s}));

    const BuildServiceJob &running = jobs.at(0);
    // Exactly one of the three questions may be answered with yes for status 1, so the other two
    // are checked as well.
    QVERIFY(running.isRunning());
    QVERIFY(!running.isCompleted());
    QVERIFY(!running.isFailed());
    QCOMPARE(running.projectId(), u"41"_s);
    QCOMPARE(running.buildServiceId(), u"1"_s);
    QCOMPARE(running.target(), u"deb-12"_s);
    QCOMPARE(running.name(), u"quillpad for Loom Linux 12"_s);
    // A quarter has an exact binary form, so it survives single precision and can be compared
    // directly. The row for 0.1 in jobFields_data() covers a value that does not.
    QCOMPARE(running.progress(), 0.25);
    QCOMPARE(running.url(), u"https://loomworks.example.org/jobs/501"_s);
    QCOMPARE(running.message(), u"Compiling"_s);
    QVERIFY(jobs.at(1).isCompleted());
    QCOMPARE(jobs.at(1).progress(), 1.0);
    QVERIFY(jobs.at(2).isFailed());
    QCOMPARE(jobs.at(2).message(), u"Missing header"_s);
    // Status 0 is none of the three states, so code that asks only these questions cannot take a
    // job for failed just because it is neither running nor completed.
    QVERIFY(!jobs.at(3).isRunning() && !jobs.at(3).isCompleted() && !jobs.at(3).isFailed());

    answer("<buildjob><id>502</id><status>2</status></buildjob>");
    QVERIFY(fetchItem(service.provider.requestBuildServiceJob(u"502"_s)).isCompleted());
}

void BuildServiceRecordsTest::jobFields_data()
{
    addFieldColumns();
    // Single precision, widened: the float nearest to 0.1, not the double.
    fieldRow<BuildServiceJob>("progress 0.1", "<buildjob><progress>0.1</progress></buildjob>",
                              &BuildServiceJob::progress, double(0.1f));
    // Text that is no number gives 0 and does not make the record fail.
    fieldRow<BuildServiceJob>("progress word", "<buildjob><progress>half</progress></buildjob>",
                              &BuildServiceJob::progress, 0.0);
    fieldRow<BuildServiceJob>("progress empty", "<buildjob><progress/></buildjob>",
                              &BuildServiceJob::progress, 0.0);
    // The percent sign makes the whole text unreadable: the result is neither 40 nor 0.4 but 0.
    fieldRow<BuildServiceJob>("progress percent", "<buildjob><progress>40%</progress></buildjob>",
                              &BuildServiceJob::progress, 0.0);
    // A job is also accepted in a `user` element, as projects and remote accounts are.
    fieldRow<BuildServiceJob>("user element", "<user><id>9</id><target>t</target></user>",
                              &BuildServiceJob::target, u"t"_s);
}

// The number is what status() must return, and the three flags are what the questions about the
// state must answer. Unreadable text becomes 0, which matches none of them.
void BuildServiceRecordsTest::jobStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<bool>("failed");

    QTest::newRow("1") << u"1"_s << 1 << true << false << false;
    QTest::newRow("2") << u"2"_s << 2 << false << true << false;
    QTest::newRow("3") << u"3"_s << 3 << false << false << true;
    QTest::newRow("0") << u"0"_s << 0 << false << false << false;
    // States the three tests do not name come through status() as numbered.
    QTest::newRow("7") << u"7"_s << 7 << false << false << false;
    QTest::newRow("word") << u"running"_s << 0 << false << false << false;
    // Only whole numbers are read. Taking the leading 2 would report the job as completed.
    QTest::newRow("2.0") << u"2.0"_s << 0 << false << false << false;
    // This is 2 to the power of 32, plus 2. Cut down to 32 bits it would be 2 and the job would
    // look completed; it has to become 0 instead.
    QTest::newRow("too large") << u"4294967298"_s << 0 << false << false << false;
    // A negative number is in range and keeps its sign, unlike the unreadable texts above.
    QTest::newRow("negative") << u"-1"_s << -1 << false << false << false;
}

void BuildServiceRecordsTest::jobStatus()
{
    QFETCH(QString, status);
    QFETCH(int, number);
    QFETCH(bool, running);
    QFETCH(bool, completed);
    QFETCH(bool, failed);

    // The status is placed in the XML unescaped, so the rows must not contain markup characters.
    const BuildServiceJob job = readRecord<BuildServiceJob>(u"<buildjob><id>1</id><status>"_s %
                                                            status % u"</status></buildjob>"_s);
    QCOMPARE(job.status(), number);
    QCOMPARE(job.isRunning(), running);
    QCOMPARE(job.isCompleted(), completed);
    QCOMPARE(job.isFailed(), failed);
}

void BuildServiceRecordsTest::jobOutput()
{
    // The ampersand is written as an entity, as XML requires, and has to come back as a single
    // character. The line break between the steps stays.
    answer("<output>[ 10%] Building quillpad.o\n[100%] Linking &amp; done</output>");
    Metadata metadata;
    const BuildServiceJobOutput output =
        fetchItem(service.provider.requestBuildServiceJobOutput(u"501"_s), &metadata);
    QCOMPARE(metadata.error(), Metadata::Success);
    QVERIFY(output.isValid());
    QCOMPARE(output.output(), u"[ 10%] Building quillpad.o\n[100%] Linking & done"_s);

    // An empty output is an output; none at all is not.
    answer("<output></output>");
    const BuildServiceJobOutput empty =
        fetchItem(service.provider.requestBuildServiceJobOutput(u"1"_s));
    QVERIFY(empty.isValid());
    QVERIFY(empty.output().isEmpty());
    // The answer is well formed but has no output element, so the record must be invalid. With the
    // case before it, this shows that validity depends on the element and not on its text.
    answer("<nothing/>");
    QVERIFY(!fetchItem(service.provider.requestBuildServiceJobOutput(u"1"_s)).isValid());

    // Markup in a log is part of it: kept as it stands, and the answer read to its end.
    answer("<output>step 1 <b class=\"warn\">warning: unused</b> step&amp;2<br/>done</output>"
           "<after>x</after>");
    Metadata marked;
    const BuildServiceJobOutput markup =
        fetchItem(service.provider.requestBuildServiceJobOutput(u"502"_s), &marked);
    QCOMPARE(marked.error(), Metadata::Success);
    // The tags are written out again from what was parsed: `<br/>` returns as a pair of tags, and
    // `&amp;` as a bare ampersand. The result is text to show, not XML to parse again. The element
    // after the output adds nothing to it.
    QCOMPARE(markup.output(),
             u"step 1 <b class=\"warn\">warning: unused</b> step&2<br></br>done"_s);
}

void BuildServiceRecordsTest::publishers()
{
    answer(Publishers);
    const QList<Publisher> publishers = fetchList(service.provider.requestPublishers());
    QCOMPARE(idsOf(publishers), (QStringList{u"7"_s, u"8"_s}));

    const Publisher &shelf = publishers.at(0);
    QCOMPARE(shelf.name(), u"Shelfside Store"_s);
    QCOMPARE(shelf.url(), u"https://shelfside.example.org/signup"_s);
    const QList<Field> fields = shelf.fields();
    QCOMPARE(fields.size(), 4);
    // The values stand in the order type, name, size, required, options.
    QCOMPARE(fields.at(0), (Field{u"string"_s, u"Title"_s, 20, true, {}}));
    // A field that gives neither a size nor a requirement has size 0 and is optional.
    QCOMPARE(fields.at(1), (Field{u"longtext"_s, u"Description"_s, 0, false, {}}));
    // "True" is not the protocol's true.
    QCOMPARE(fields.at(2),
             (Field{u"item"_s, u"Category"_s, 1, false, {u"Office"_s, u"Graphics"_s, QString()}}));
    // A field without a type has an empty one; a size that is no number is 0.
    QCOMPARE(fields.at(3), (Field{QString(), u"Untyped"_s, 0, false, {}}));
    // The comparison above would also accept an empty type; this line asks for a null one.
    QVERIFY(fields.at(3).type.isNull());
    // A publisher names its targets in the text; they have no id.
    QCOMPARE(targetNames(shelf.targets()), (QStringList{u"deb-12"_s, u"rpm-40"_s}));
    // The ids are compared as a list with one entry for each target, which checks their number
    // too.
    QCOMPARE(targetIds(shelf.targets()), (QStringList{QString(), QString()}));

    const QList<Field> tight = publishers.at(1).fields();
    QCOMPARE(tight.size(), 2);
    QCOMPARE(tight.at(0).name, u"a"_s);
    // A requirement of `1` does not count as true either, so the field stays optional.
    QCOMPARE(tight.at(1), (Field{QString(), u"b"_s, 0, false, {}}));

    answer("<publisher><id>7</id><name>Shelfside Store</name></publisher>");
    QCOMPARE(fetchItem(service.provider.requestPublisher(u"7"_s)).name(), u"Shelfside Store"_s);
}

void BuildServiceRecordsTest::publisherFieldsBackToBack()
{
    // Nothing stands between the end of the first field and the start of the second. A reader that
    // moved one step too far after a field would lose "b", and one that misjudged the end of the
    // list would lose the name after it.
    const Publisher publisher = readRecord<Publisher>(
        u"<publisher><id>1</id><fields><field><name>a</name></field><field><name>b</name>"
        "</field></fields><name>After</name></publisher>"_s);
    QCOMPARE(publisher.fields().size(), 2);
    QCOMPARE(publisher.fields().at(1).name, u"b"_s);
    QCOMPARE(publisher.name(), u"After"_s);
}

void BuildServiceRecordsTest::storedPublisherFields()
{
    // Here `name`, `fieldtype` and `data` describe a stored value. The `field` elements of a
    // publisher describe what may be entered and are read into a different type, Field.
    const QList<PublisherField> fields = readRecords<PublisherField>(
        u"<field><name>Title</name><fieldtype>string</fieldtype><data>Quill Pad</data></field>"
        "<field><name>Notes</name><data></data></field>"_s);
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields.at(0).name(), u"Title"_s);
    QCOMPARE(fields.at(0).type(), u"string"_s);
    QCOMPARE(fields.at(0).data(), u"Quill Pad"_s);
    QCOMPARE(fields.at(1).name(), u"Notes"_s);
    QVERIFY(fields.at(1).type().isNull());
    QVERIFY(fields.at(1).isValid());
    // Unlike the records in defaults(), a publisher field is valid even when nothing is set, so
    // its validity says nothing about its content.
    QVERIFY(PublisherField().isValid());
}

void BuildServiceRecordsTest::remoteAccounts()
{
    answer(R"(
<remoteaccount>
  <id>12</id>
  <type>1</type>
  <typeid>loomworks</typeid>
  <data>token=abc</data>
  <login>mara</login>
  <password>quill-pass</password>
</remoteaccount>
<user><id>13</id><login>oren</login></user>)");
    const QList<RemoteAccount> accounts = fetchList(service.provider.requestRemoteAccounts());
    // The second account comes in a `user` element and must still be read as an account, in its
    // place in the order.
    QCOMPARE(idsOf(accounts), (QStringList{u"12"_s, u"13"_s}));
    RemoteAccount expected;
    expected.setId(u"12"_s);
    expected.setType(u"1"_s);
    // The `typeid` element fills the remote service id, while `type` is a separate field. The two
    // values differ so that mixing them up would show.
    expected.setRemoteServiceId(u"loomworks"_s);
    expected.setData(u"token=abc"_s);
    expected.setLogin(u"mara"_s);
    expected.setPassword(u"quill-pass"_s);
    QCOMPARE(accounts.at(0), expected);
    // Read from the record in the `user` element, this shows that its fields are filled and not
    // only its id.
    QCOMPARE(accounts.at(1).login(), u"oren"_s);

    answer("<remoteaccount><id>12</id><login>mara</login></remoteaccount>");
    QCOMPARE(fetchItem(service.provider.requestRemoteAccount(u"12"_s)).login(), u"mara"_s);
}

void BuildServiceRecordsTest::defaults()
{
    const BuildServiceJob job;
    QCOMPARE(job.progress(), 0.0);
    QVERIFY(!job.isRunning() && !job.isCompleted() && !job.isFailed());
    // A record that was never filled is invalid. Callers can therefore tell an answer without a
    // record from one with a record, as jobOutput() does.
    QVERIFY(!job.isValid());
    QVERIFY(!Project().isValid());
    QVERIFY(!BuildService().isValid());
    QVERIFY(!Publisher().isValid());
    QVERIFY(!RemoteAccount().isValid());
    QVERIFY(!BuildServiceJobOutput().isValid());
    // Asking for an attribute that was never added gives an empty string.
    QVERIFY(Project().extendedAttribute(u"x"_s).isEmpty());

    Project project;
    project.addExtendedAttribute(u"colour"_s, u"teal"_s);
    // Adding under a name already in use replaces the value, so one attribute is left and it is
    // the later one.
    project.addExtendedAttribute(u"colour"_s, u"amber"_s);
    QCOMPARE(project.extendedAttribute(u"colour"_s), u"amber"_s);
    QCOMPARE(project.extendedAttributes().size(), 1);
    // A copy is independent: giving it a name must leave the original's name null, and the two
    // then compare as different.
    Project copy = project;
    copy.setName(u"renamed"_s);
    QVERIFY(project.name().isNull());
    QVERIFY(copy != project);
}

QTEST_GUILESS_MAIN(BuildServiceRecordsTest)
#include "tst_buildservicerecords.moc"
