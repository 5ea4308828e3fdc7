// The build service operations as they reach the server: method, path, query, headers and body
// bytes of every operation, the ids that creating writes hand back, the source upload and the
// cases in which no job is built.

#include "jobfixture.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include "wirefixture.h"
#include <Sorvane/buildservice.h>
#include <Sorvane/buildservicejob.h>
#include <Sorvane/buildservicejoboutput.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/listjob.h>
#include <Sorvane/postjob.h>
#include <Sorvane/project.h>
#include <Sorvane/publisher.h>
#include <Sorvane/publisherfield.h>
#include <Sorvane/remoteaccount.h>

#include <QFile>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;
using namespace Qt::StringLiterals;

namespace {

// Drives the provider's build service calls against the suite's local server and compares each
// request or outcome with expected values written out by hand. The builders below make records
// holding just the state a row needs. The data functions store calls as lambdas that take a
// Provider, and the test functions run them later on the shared `service`. Tests that need a
// particular answer set their route first and run the job afterwards. Calls that lack a usable id
// are expected to be refused.
Project project(const QString &id)
{
    Project project;
    project.setId(id);
    return project;
}

// The values hold characters a form has to escape: an ampersand, a comma, spaces, colons and
// slashes. FullProjectForm is the same record written out by hand, so a change to a field here
// needs the matching change there. The id and the colour are set so that the create and edit rows
// fail if either slips into the body.
Project fullProject()
{
    Project project;
    project.setId(u"41"_s);
    project.setName(u"quillpad"_s);
    project.setVersion(u"2.4.1"_s);
    project.setLicense(u"MIT"_s);
    project.setUrl(u"https://quillpad.example.org"_s);
    project.setSummary(u"Notes & lists"_s);
    project.setDescription(u"Plain text, kept."_s);
    project.setDevelopers({u"Mara Quill"_s, u"Oren Vasko"_s});
    project.setRequirements(u"libquill-dev"_s);
    project.setSpecFile(u"Name: quillpad"_s);
    project.addExtendedAttribute(u"colour"_s, u"teal"_s);
    return project;
}

// Name and status are filled in on purpose: the rows that use this expect the body to be only the
// dummy pair, so either of them leaking into the request fails the comparison. Cancelling and
// publishing need just the id, hence the empty defaults for the rest.
BuildServiceJob buildJob(const QString &id, const QString &projectId = {},
                         const QString &serviceId = {}, const QString &target = {})
{
    BuildServiceJob job;
    job.setId(id);
    job.setProjectId(projectId);
    job.setBuildServiceId(serviceId);
    job.setTarget(target);
    job.setName(u"not sent"_s);
    job.setStatus(1);
    return job;
}

Publisher publisher(const QString &id)
{
    Publisher publisher;
    publisher.setId(id);
    return publisher;
}

PublisherField publisherField(const QString &name, const QString &type, const QString &data)
{
    PublisherField field;
    field.setName(name);
    field.setType(type);
    field.setData(data);
    return field;
}

// Shared by the add and edit rows, whose bodies must be equal. The data contains the form's own
// separators, so `a=b&c` has to arrive as `a%3Db%26c` or it would read as two fields.
RemoteAccount account(const QString &id)
{
    RemoteAccount account;
    account.setId(id);
    account.setType(u"1"_s);
    account.setRemoteServiceId(u"loomworks"_s);
    account.setData(u"a=b&c"_s);
    account.setLogin(u"mara"_s);
    account.setPassword(u"quill pass"_s);
    return account;
}

/// Peak resident memory of the process since the last reset, in bytes; -1 when unknown.
qint64 peakResidentBytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // Files under /proc report a size of zero, so the text is read whole and then split; a loop
    // that asks for the end of the file first would stop at once.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmHWM:")) {
            // The label is six characters long. From `VmHWM:   2048 kB` the cut and trim leave
            // `2048 kB`, the split gives `2048`, and the kernel's unit of 1024 bytes makes that
            // 2097152.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}

// The resident size at this moment, read like the peak but from the VmRSS line, with -1 when it
// cannot be read. The large upload uses it as the baseline from which the peak is counted.
qint64 residentBytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}

/// Starts a new peak at the present resident size; false where the kernel cannot.
bool resetPeakResident()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

/// The form of fullProject(): the fields in the order of their names, the id and the extended
/// attributes left out.
const QByteArray FullProjectForm =
    "description=Plain%20text%2C%20kept.&developers=Mara%20Quill%0AOren%20Vasko&license=MIT"
    "&name=quillpad&requirements=libquill-dev&specfile=Name%3A%20quillpad"
    "&summary=Notes%20%26%20lists&url=https%3A%2F%2Fquillpad.example.org&version=2.4.1";

} // namespace

class BuildServiceOperationsTest : public Sorvane::Test::ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void requests_data();
    // The comparison is done by the shared helper, so a new operation needs only another row in
    // requests_data().
    void requests() { checkWireRow(service); }
    void uploadSource_data();
    void uploadSource();
    void largeUploadCostsOneCopy();
    void uploadAuthenticates();
    void resultingIds_data();
    void resultingIds();
    void outcomes_data();
    void outcomes();
    void noJob_data();
    void noJob();
};

void BuildServiceOperationsTest::requests_data()
{
    // Qt Test needs the columns to exist before the first row is added. In the rows the `{}`
    // before a body keeps the place of the argument between path and body; rows without a body
    // leave both out.
    addWireColumns();
    // Projects.
    wireRow(
        "projects", [](Provider &p) { return p.requestProjects(); }, "GET",
        "/ocs/v1/buildservice/project/list");
    wireRow(
        "project", [](Provider &p) { return p.requestProject(u"41"_s); }, "GET",
        "/ocs/v1/buildservice/project/get/41");
    // An id is one path segment. Unescaped, `4/1` would turn into two segments and address
    // something else.
    wireRow(
        "project, slash inside", [](Provider &p) { return p.requestProject(u"4/1"_s); }, "GET",
        "/ocs/v1/buildservice/project/get/4%2F1");
    // Fields that were never set are left out, so an untouched project gives no body at all.
    // Publisher fields and remote accounts behave differently: their empty records still send
    // every key.
    wireRow(
        "create project, empty", [](Provider &p) { return p.createProject(Project()); }, "POST",
        "/ocs/v1/buildservice/project/create");
    wireRow(
        "create project", [](Provider &p) { return p.createProject(fullProject()); }, "POST",
        "/ocs/v1/buildservice/project/create", {}, FullProjectForm);
    // Null and empty differ here: the spec file was set to an empty string and is sent as
    // `specfile=`, while the name, the version and the others were never set and do not appear.
    wireRow(
        "create project, empty spec file",
        [](Provider &p) {
            Project project;
            project.setSpecFile(u""_s);
            project.setDevelopers({u"Mara Quill"_s});
            return p.createProject(project);
        },
        "POST", "/ocs/v1/buildservice/project/create", {}, "developers=Mara%20Quill&specfile=");
    // The form is the one that creating sends; the id goes into the path and nowhere else.
    wireRow(
        "edit project", [](Provider &p) { return p.editProject(fullProject()); }, "POST",
        "/ocs/v1/buildservice/project/edit/41", {}, FullProjectForm);
    wireRow(
        "delete project",
        [](Provider &p) {
            // The `::` is needed because the new variable already hides the function of the same
            // name inside its own initializer. Deleting sends the fields that are set, so the name
            // given here turns up in the body.
            Project project = ::project(u"41"_s);
            project.setName(u"quillpad"_s);
            return p.deleteProject(project);
        },
        "POST", "/ocs/v1/buildservice/project/delete/41", {}, "name=quillpad");
    // Build services and jobs.
    wireRow(
        "build services", [](Provider &p) { return p.requestBuildServices(); }, "GET",
        "/ocs/v1/buildservice/buildservices/list");
    wireRow(
        "build service", [](Provider &p) { return p.requestBuildService(u"1"_s); }, "GET",
        "/ocs/v1/buildservice/buildservices/get/1");
    wireRow(
        "jobs", [](Provider &p) { return p.requestBuildServiceJobs(project(u"41"_s)); }, "GET",
        "/ocs/v1/buildservice/jobs/list/41");
    wireRow(
        "job", [](Provider &p) { return p.requestBuildServiceJob(u"501"_s); }, "GET",
        "/ocs/v1/buildservice/jobs/get/501");
    wireRow(
        "job output", [](Provider &p) { return p.requestBuildServiceJobOutput(u"501"_s); }, "GET",
        "/ocs/v1/buildservice/jobs/getoutput/501");
    // The path takes the project, the build service and the target, in that order. The job's own
    // id, 9, must not appear anywhere, and the body is a fixed filler pair instead of the job's
    // fields.
    wireRow(
        "create job",
        [](Provider &p) {
            return p.createBuildServiceJob(buildJob(u"9"_s, u"41"_s, u"1"_s, u"deb-12"_s));
        },
        "POST", "/ocs/v1/buildservice/jobs/create/41/1/deb-12", {}, "dummyparameter=dummyvalue");
    // The two slashes separate the three ids; a slash inside an id is part of that id.
    wireRow(
        "create job, slash inside",
        [](Provider &p) {
            return p.createBuildServiceJob(buildJob({}, u"41"_s, u"1"_s, u"loom/12"_s));
        },
        "POST", "/ocs/v1/buildservice/jobs/create/41/1/loom%2F12", {}, "dummyparameter=dummyvalue");
    wireRow(
        "cancel job", [](Provider &p) { return p.cancelBuildServiceJob(buildJob(u"501"_s)); },
        "POST", "/ocs/v1/buildservice/jobs/cancel/501", {}, "dummyparameter=dummyvalue");
    // Publishing.
    wireRow(
        "publishers", [](Provider &p) { return p.requestPublishers(); }, "GET",
        "/ocs/v1/buildservice/publishing/getpublishingcapabilities");
    wireRow(
        "publisher", [](Provider &p) { return p.requestPublisher(u"7"_s); }, "GET",
        "/ocs/v1/buildservice/publishing/getpublisher/7");
    // Unescaped, the keys read `fields[0][data]`, `fields[0][fieldtype]` and `fields[0][name]`.
    // The brackets are escaped like the values, and the record's type travels under `fieldtype`.
    wireRow(
        "save field",
        [](Provider &p) {
            return p.savePublisherField(project(u"41"_s),
                                        publisherField(u"Title"_s, u"string"_s, u"Quill & Pad"_s));
        },
        "POST", "/ocs/v1/buildservice/publishing/savefields/41", {},
        "fields%5B0%5D%5Bdata%5D=Quill%20%26%20Pad&fields%5B0%5D%5Bfieldtype%5D=string"
        "&fields%5B0%5D%5Bname%5D=Title");
    // All three keys are sent even when the field holds nothing, so the server sees empty values
    // and not a missing field.
    wireRow(
        "save empty field",
        [](Provider &p) { return p.savePublisherField(project(u"41"_s), PublisherField()); },
        "POST", "/ocs/v1/buildservice/publishing/savefields/41", {},
        "fields%5B0%5D%5Bdata%5D=&fields%5B0%5D%5Bfieldtype%5D=&fields%5B0%5D%5Bname%5D=");
    // The job id comes before the publisher id in the path. Two different numbers are used so that
    // swapping them fails the row.
    wireRow(
        "publish",
        [](Provider &p) { return p.publishBuildJob(buildJob(u"501"_s), publisher(u"7"_s)); },
        "POST", "/ocs/v1/buildservice/publishing/publishtargetresult/501/7", {},
        "dummyparameter=dummyvalue");
    // Remote accounts.
    wireRow(
        "remote accounts", [](Provider &p) { return p.requestRemoteAccounts(); }, "GET",
        "/ocs/v1/buildservice/remoteaccounts/list/");
    wireRow(
        "remote account", [](Provider &p) { return p.requestRemoteAccount(u"12"_s); }, "GET",
        "/ocs/v1/buildservice/remoteaccounts/get/12");
    // The id 12 set by account() is not sent when adding, neither in the path nor in the body. The
    // remote service id goes out as `typeid`, next to the separate `type`.
    wireRow(
        "add account", [](Provider &p) { return p.createRemoteAccount(account(u"12"_s)); }, "POST",
        "/ocs/v1/buildservice/remoteaccounts/add", {},
        "data=a%3Db%26c&login=mara&password=quill%20pass&type=1&typeid=loomworks");
    // An account without any values still sends its five keys, each of them empty.
    wireRow(
        "add empty account", [](Provider &p) { return p.createRemoteAccount(RemoteAccount()); },
        "POST", "/ocs/v1/buildservice/remoteaccounts/add", {},
        "data=&login=&password=&type=&typeid=");
    // Editing differs from adding only in the path, which now ends in the account's id.
    wireRow(
        "edit account", [](Provider &p) { return p.editRemoteAccount(account(u"12"_s)); }, "POST",
        "/ocs/v1/buildservice/remoteaccounts/edit/12", {},
        "data=a%3Db%26c&login=mara&password=quill%20pass&type=1&typeid=loomworks");
    // This is a POST with no body, unlike cancelling a job or publishing, which send the filler
    // pair.
    wireRow(
        "remove account", [](Provider &p) { return p.deleteRemoteAccount(u"12"_s); }, "POST",
        "/ocs/v1/buildservice/remoteaccounts/remove/12");
}

// The name as sent has a column of its own because it can differ from the name the caller passes
// in.
void BuildServiceOperationsTest::uploadSource_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("sentName");

    QByteArray bytes(256, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i) {
        // Each of the 256 byte values occurs once. The zero byte and both line ending bytes are
        // among them, so cutting the payload short or converting its line ends would show.
        bytes[i] = char(i);
    }
    // The literal is split after `\xfd` because the following 7 is a hex digit and would be taken
    // into the escape. The length of 6 is given since the bytes end in a zero, at which a plain C
    // string would stop.
    QTest::newRow("archive") << u"quillpad-2.4.1.tar.xz"_s
                             << QByteArray("\xfd"
                                           "7zXZ\0\0",
                                           6)
                             << QByteArray("quillpad-2.4.1.tar.xz");
    QTest::newRow("every byte") << u"all.bin"_s << bytes << QByteArray("all.bin");
    // An empty file is still uploaded: the part is expected with its name and no bytes.
    QTest::newRow("empty") << u"empty.tar"_s << QByteArray() << QByteArray("empty.tar");
    // A bare quote would end the quoted file name in the part's header, so it is sent as `%22`.
    QTest::newRow("quote in name") << u"a\"b.tar"_s << QByteArray("x") << QByteArray("a%22b.tar");
}

void BuildServiceOperationsTest::uploadSource()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, sentName);

    const Operation upload = [=](Provider &p) {
        return p.uploadTarballToBuildService(u"41"_s, fileName, payload);
    };
    // The request must hold exactly one part, called `source`, with the untouched payload. The
    // project id is only in the path.
    checkMultipartRequest(service, upload, "/ocs/v1/buildservice/project/uploadsource/41",
                          {{"source", payload, sentName}});
}

// A 50 MB archive: building the request holds the caller's bytes and one body that contains
// them, never a further copy; and every byte arrives.
void BuildServiceOperationsTest::largeUploadCostsOneCopy()
{
    // The growth limit further down is one and a half times this size, 78643200 bytes. One body of
    // 52428800 bytes fits with room for smaller allocations, while two of them, 104857600 bytes,
    // do not.
    constexpr qsizetype Size = 50 * 1024 * 1024;
    QByteArray file(Size, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i) {
        // The first term repeats every 256 bytes; the second adds one for each 4096 bytes, so
        // neighbouring blocks differ. Byte 0 is 0 and byte 4096 is 1, which makes a block that is
        // lost or moved by one visible.
        file[i] = char(i * 7 + i / 4096);
    }
    // Without a reset the peak could date from an earlier test and say nothing about this upload,
    // so the test is skipped instead of judged.
    if (!resetPeakResident()) {
        QSKIP("The kernel cannot reset the peak resident size");
    }
    // Taken after the file has been filled: its pages count as resident once they are written, so
    // the caller's own 50 MB are part of the baseline and not of the growth.
    const qint64 before = residentBytes();
    PostJob *job = service.provider.uploadTarballToBuildService(u"41"_s, u"big.tar"_s, file);
    QVERIFY(job);
    // Measured before anything is sent. The server's copy of the request and the expected body
    // built below are just as large and would otherwise be counted as the job's.
    const qint64 growth = peakResidentBytes() - before;

    const HttpRequest request = send(service, job);
    QCOMPARE(request.path, QByteArray("/ocs/v1/buildservice/project/uploadsource/41"));
    // The boundary is taken from the request that arrived and the expected body is built around
    // it, so the comparison covers the framing as well as every byte of the file.
    QVERIFY(request.body == multipart(multipartBoundary(request), {{"source", file, "big.tar"}}));
    // One copy is the body; a second would add another 50 MB.
    QVERIFY2(growth < Size + Size / 2, QByteArray::number(growth).constData());
}

// Servers guard the upload: it answers the challenge with the provider's credentials.
void BuildServiceOperationsTest::uploadAuthenticates()
{
    service.server.requireBasicAuth("/ocs/v1/buildservice/", "mara", "quill-pass");
    service.server.routePrefix("/",
                               [](const HttpRequest &) { return HttpResponse::ocs(QByteArray()); });
    // The credentials have to be stored before the job runs, since the challenge comes while it is
    // under way.
    QVERIFY(service.provider.saveCredentials(u"mara"_s, u"quill-pass"_s));

    const JobOutcome outcome = runJob(service.provider.uploadTarballToBuildService(
        u"41"_s, u"quillpad.tar"_s, QByteArrayLiteral("tar")));
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    // The last request counts here, the one that follows the challenge. Its header holds the login
    // and the password joined by a colon, in Base64.
    QCOMPARE(service.server.lastRequest().header("Authorization"),
             "Basic " + QByteArrayLiteral("mara:quill-pass").toBase64());
}

// Each kind of write names the new id with its own element, and a remote account may use either of
// two. The rows put these elements directly into the data of the answer.
void BuildServiceOperationsTest::resultingIds_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("id");

    QTest::newRow("project") << Operation([](Provider &p) { return p.createProject(Project()); })
                             << QByteArray("<projectid>77</projectid>") << u"77"_s;
    QTest::newRow("build job") << Operation([](Provider &p) {
        return p.createBuildServiceJob(buildJob({}, u"41"_s, u"1"_s, u"deb-12"_s));
    }) << QByteArray("<buildjobid>605</buildjobid>")
                               << u"605"_s;
    const Operation addAccount = [](Provider &p) { return p.createRemoteAccount(RemoteAccount()); };
    QTest::newRow("remote account, its id") << addAccount << QByteArray("<id>12</id>") << u"12"_s;
    QTest::newRow("remote account, named id")
        << addAccount << QByteArray("<remoteaccountid>13</remoteaccountid>") << u"13"_s;
    // An id further down belongs to a record of the answer, not to what was created.
    QTest::newRow("remote account, a record's id")
        << addAccount << QByteArray("<remoteaccount><id>14</id></remoteaccount>") << QString();
    // An answer without any id is still a success; only the resulting id stays empty.
    QTest::newRow("none") << Operation([](Provider &p) { return p.createProject(Project()); })
                          << QByteArray() << QString();
}

void BuildServiceOperationsTest::resultingIds()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, data);
    QFETCH(QString, id);

    // The handler stays with the server after this statement, so it holds its own copy of the
    // data.
    service.server.routePrefix("/",
                               [data](const HttpRequest &) { return HttpResponse::ocs(data); });
    const JobOutcome outcome = runJob(operation(service.provider));
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    // Strings compare equal whether they are null or empty, so the rows without an id accept both.
    QCOMPARE(outcome.metadata.resultingId(), id);
}

void BuildServiceOperationsTest::outcomes_data()
{
    // This is the status code written into the answer by ocs(), and it alone decides between
    // success and StatusError here.
    QTest::addColumn<int>("statusCode");
    QTest::addColumn<Metadata::Error>("error");

    QTest::newRow("100") << 100 << Metadata::Success;
    QTest::newRow("101 not found") << 101 << Metadata::StatusError;
    QTest::newRow("102 not allowed") << 102 << Metadata::StatusError;
    QTest::newRow("999") << 999 << Metadata::StatusError;
}

// Only status 100 is a success; the code and message of a refusal are kept.
void BuildServiceOperationsTest::outcomes()
{
    QFETCH(int, statusCode);
    QFETCH(Metadata::Error, error);

    service.server.routePrefix("/", [statusCode](const HttpRequest &) {
        return HttpResponse::ocs(QByteArray(), statusCode, "no such job");
    });
    const JobOutcome outcome = runJob(service.provider.cancelBuildServiceJob(buildJob(u"9"_s)));
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), error);
    QCOMPARE(outcome.metadata.statusCode(), statusCode);
    // The message is checked on the row with status 100 too, so it has to be kept for a success as
    // well as for a refusal.
    QCOMPARE(outcome.metadata.message(), u"no such job"_s);
}

// A refusal must come from the id and not from other missing values. Several rows therefore use
// calls that requests_data() shows to work once an id is there.
void BuildServiceOperationsTest::noJob_data()
{
    QTest::addColumn<Operation>("operation");

    QTest::newRow("project, empty id")
        << Operation([](Provider &p) { return p.requestProject(QString()); });
    // Dot segments are resolved away in a URL: `project/get/..` would end up at `project/`, a
    // different address. An id of one or two dots is therefore refused instead of escaped.
    QTest::newRow("project, dot-dot")
        << Operation([](Provider &p) { return p.requestProject(u".."_s); });
    // Creating accepts the same empty project, so what is missing here is the id that the path
    // needs.
    QTest::newRow("edit project without id")
        << Operation([](Provider &p) { return p.editProject(Project()); });
    QTest::newRow("delete project without id")
        << Operation([](Provider &p) { return p.deleteProject(Project()); });
    QTest::newRow("build service, empty id")
        << Operation([](Provider &p) { return p.requestBuildService(QString()); });
    QTest::newRow("jobs of a project without id")
        << Operation([](Provider &p) { return p.requestBuildServiceJobs(Project()); });
    QTest::newRow("job, empty id")
        << Operation([](Provider &p) { return p.requestBuildServiceJob(QString()); });
    QTest::newRow("job output, dot")
        << Operation([](Provider &p) { return p.requestBuildServiceJobOutput(u"."_s); });
    QTest::newRow("create job, nothing set")
        << Operation([](Provider &p) { return p.createBuildServiceJob(BuildServiceJob()); });
    // Project and service are given and only the target is missing, which shows that each of the
    // three path parts is required, not just the first.
    QTest::newRow("create job, no target") << Operation(
        [](Provider &p) { return p.createBuildServiceJob(buildJob({}, u"41"_s, u"1"_s, {})); });
    QTest::newRow("create job, dot-dot target") << Operation([](Provider &p) {
        return p.createBuildServiceJob(buildJob({}, u"41"_s, u"1"_s, u".."_s));
    });
    QTest::newRow("cancel job without id")
        << Operation([](Provider &p) { return p.cancelBuildServiceJob(BuildServiceJob()); });
    // The file name and the payload are present, so only the empty project id can be the reason
    // for the refusal.
    QTest::newRow("upload, empty project") << Operation(
        [](Provider &p) { return p.uploadTarballToBuildService(QString(), u"a.tar"_s, "x"); });
    QTest::newRow("publisher, empty id")
        << Operation([](Provider &p) { return p.requestPublisher(QString()); });
    // With a project id the same empty field is sent, as the row "save empty field" shows.
    QTest::newRow("save field without project")
        << Operation([](Provider &p) { return p.savePublisherField(Project(), PublisherField()); });
    // Publishing needs two ids; this row and the next leave out one each.
    QTest::newRow("publish without publisher") << Operation(
        [](Provider &p) { return p.publishBuildJob(buildJob(u"501"_s), Publisher()); });
    QTest::newRow("publish without job") << Operation(
        [](Provider &p) { return p.publishBuildJob(BuildServiceJob(), publisher(u"7"_s)); });
    QTest::newRow("remote account, empty id")
        << Operation([](Provider &p) { return p.requestRemoteAccount(QString()); });
    QTest::newRow("edit account without id")
        << Operation([](Provider &p) { return p.editRemoteAccount(RemoteAccount()); });
    QTest::newRow("remove account, empty id")
        << Operation([](Provider &p) { return p.deleteRemoteAccount(QString()); });
}

void BuildServiceOperationsTest::noJob()
{
    QFETCH(Operation, operation);
    QVERIFY(refuses(service, operation, service.provider));
}

// Runs on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(BuildServiceOperationsTest)
#include "tst_buildserviceoperations.moc"
