// The commands of the build service: projects and their source archives, the build services
// and their targets, build jobs with their output, publishing, and remote accounts.

#include "buildcommands.h"

#include "commonoptions.h"
#include "failure.h"
#include "output.h"
#include "records.h"
#include "uploadprogress.h"

#include <Sorvane/buildservice.h>
#include <Sorvane/buildservicejob.h>
#include <Sorvane/buildservicejoboutput.h>
#include <Sorvane/postjob.h>
#include <Sorvane/project.h>
#include <Sorvane/publisher.h>
#include <Sorvane/publisherfield.h>
#include <Sorvane/remoteaccount.h>
#include <Sorvane/target.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Sorvane;

namespace SorvaneCli {

namespace {

// An empty member takes the values as strings themselves; otherwise each value is an object and
// the text comes from that member. The array [{"id": "a"}, {"id": "b"}] with member "id" becomes
// "a, b". A value that is not a string adds an empty text, so its separator still appears, and an
// empty array gives an empty string.
QString joined(const QJsonArray &values, const QString &member)
{
    QStringList texts;
    for (const QJsonValue &value : values) {
        texts.append(member.isEmpty() ? value.toString() : value[member].toString());
    }
    return texts.join(u", "_s);
}

// Holds the whole file in memory. A file that cannot be opened ends the command with
// Exit::LocalFile; the caller, applyProjectOptions(), runs before the project is sent, so such a
// failure sends nothing.
QByteArray readLocalFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Failure{Exit::LocalFile, u"cannot read %1: %2"_s.arg(path, file.errorString())};
    }
    return file.readAll();
}

// --- projects -----------------------------------------------------------------------------

const QList<Column> projectFields = {
    {u"ID"_s, u"id"_s},
    {u"Name"_s, u"name"_s},
    {u"Version"_s, u"version"_s},
    {u"License"_s, u"license"_s},
    {u"Home page"_s, u"url"_s},
    {u"Summary"_s, u"summary"_s},
    {u"Developers"_s, u"developerList"_s},
    {u"Description"_s, u"description"_s},
};

// These names must stay in step with applyProjectOptions(), which looks the options up by the same
// words. The last text of an entry names its value in the help and makes the option take one.
QList<QCommandLineOption> projectOptions()
{
    return {
        {u"name"_s, u"The project's name."_s, u"NAME"_s},
        {u"version"_s, u"The software's version."_s, u"VERSION"_s},
        {u"license"_s, u"The software's license, as text."_s, u"LICENSE"_s},
        {u"url"_s, u"The software's home page."_s, u"URL"_s},
        {u"summary"_s, u"A one-line summary."_s, u"TEXT"_s},
        {u"description"_s, u"The description."_s, u"TEXT"_s},
        {u"developer"_s, u"A developer; may be repeated."_s, u"NAME"_s},
        {u"requirements"_s, u"The build requirements."_s, u"TEXT"_s},
        {u"spec-file"_s, u"Read the package specification from FILE."_s, u"FILE"_s},
    };
}

// Fills the project from the options; reports whether any field was given.
bool applyProjectOptions(const Invocation &invocation, Project &project)
{
    // Counts options that were given, not values that are non-empty: --summary with an empty text
    // still sets the summary and makes an edit valid.
    bool any = false;
    // Copies one text option into the project through the given setter. An option that is absent
    // leaves the field untouched, so the caller decides what the field holds beforehand.
    const auto apply = [&](const QString &option, void (Project::*set)(const QString &)) {
        if (invocation.isSet(option)) {
            (project.*set)(invocation.value(option));
            any = true;
        }
    };
    apply(u"name"_s, &Project::setName);
    apply(u"version"_s, &Project::setVersion);
    apply(u"license"_s, &Project::setLicense);
    apply(u"url"_s, &Project::setUrl);
    apply(u"summary"_s, &Project::setSummary);
    apply(u"description"_s, &Project::setDescription);
    apply(u"requirements"_s, &Project::setRequirements);
    // Replaces the developer list as a whole with the values of every --developer, in the order
    // given.
    if (invocation.isSet(u"developer"_s)) {
        project.setDevelopers(invocation.values(u"developer"_s));
        any = true;
    }
    // The option carries a path, and the field gets the file's content, read as UTF-8. This is the
    // one option here that can fail on a local file.
    if (invocation.isSet(u"spec-file"_s)) {
        project.setSpecFile(QString::fromUtf8(readLocalFile(invocation.value(u"spec-file"_s))));
        any = true;
    }
    return any;
}

// None of these columns needs a derived text, so the same rows serve as the JSON data and as the
// table.
void listProjects(Invocation &invocation)
{
    const auto answer = invocation.session().fetch(invocation.provider().requestProjects());
    const QJsonArray rows = recordRows(answer.value);
    invocation.print(Report(rows, answer.metadata)
                         .table({{u"ID"_s, u"id"_s},
                                 {u"Name"_s, u"name"_s},
                                 {u"Version"_s, u"version"_s},
                                 {u"License"_s, u"license"_s},
                                 {u"Summary"_s, u"summary"_s}},
                                rows));
}

// The first argument is either an action word or the ID of the project to show, so the actions are
// tested first and what falls through to the end is an ID. The create, edit and delete branches
// return on their own.
void project(Invocation &invocation)
{
    const QString action = invocation.argument(0);
    const QString id = invocation.argument(1);
    Provider provider = invocation.provider();
    Project project;
    if (action == u"create"_s) {
        // argument() gives an empty string for a missing argument, so a non-empty one here means
        // that the user wrote something after "create".
        if (!id.isEmpty()) {
            invocation.usageError(u"project create takes no ID"_s);
        }
        // The result is not needed: the check of the name below already refuses a create without
        // any field.
        applyProjectOptions(invocation, project);
        if (project.name().isEmpty()) {
            invocation.usageError(u"project create needs --name"_s);
        }
        const Metadata metadata = invocation.session().fetch(provider.createProject(project));
        // What is printed is the project as it was sent, with the ID from the answer put in; the
        // new project is not fetched back.
        QJsonObject data = recordJson(project);
        data.insert(u"id"_s, metadata.resultingId());
        // The answer may carry no ID. The line then names the project only by its name, while the
        // JSON data still has an "id" member, an empty one.
        invocation.print(Report(data, metadata)
                             .line(metadata.resultingId().isEmpty()
                                       ? u"Created project %1."_s.arg(project.name())
                                       : u"Created project %1: %2."_s.arg(metadata.resultingId(),
                                                                          project.name())));
        return;
    }
    // Both actions need an ID, so it is checked once for the two; the message repeats the action
    // that was typed.
    if (action == u"edit"_s || action == u"delete"_s) {
        if (id.isEmpty()) {
            invocation.usageError(
                u"missing argument ID (usage: sorvane project %1 ID)"_s.arg(action));
        }
        // The project starts with nothing but its ID. An edit adds just the fields given on the
        // command line and does not fetch the stored project first, unlike remoteAccount(), which
        // has to.
        project.setId(id);
        if (action == u"edit"_s) {
            // Tested before the edit job is made, so an edit without fields ends as a usage error
            // and sends no request.
            if (!applyProjectOptions(invocation, project)) {
                invocation.usageError(u"project edit needs at least one field to change"_s);
            }
            confirm(invocation, provider.editProject(project), recordJson(project),
                    u"Changed project %1."_s.arg(id));
        } else {
            // A deleted project has no record left to show, so the data is the ID alone.
            confirm(invocation, provider.deleteProject(project), QJsonObject{{u"id"_s, id}},
                    u"Deleted project %1."_s.arg(id));
        }
        return;
    }
    // A second argument after an ID, as in "project 1 2", is refused with the forms that do exist,
    // since the user may have meant one of the actions.
    if (!id.isEmpty()) {
        invocation.usageError(u"unexpected argument '%1' (usage: sorvane project ID, or sorvane "
                              u"project create|edit|delete ...)"_s.arg(id));
    }
    // At this point the word in action is the project's ID.
    const auto answer = invocation.session().fetch(provider.requestProject(action));
    // A request can succeed and still bring no usable project. That is reported as a failure, and
    // the answer's metadata goes along with it.
    if (!answer.value.isValid()) {
        throw Failure{Exit::Status, u"the provider has no project "_s + action, answer.metadata};
    }
    // Two versions of the record are kept: this one goes into the JSON data with its developers as
    // an array, and the copy below gets them as one line under "developerList", the key that
    // projectFields names.
    QJsonObject record = recordJson(answer.value);
    QJsonObject shown = record;
    shown.insert(u"developerList"_s, joined(record.value(u"developers"_s).toArray(), {}));
    Report report(record, answer.metadata);
    report.details(projectFields, shown);
    invocation.print(report);
}

// --- build services and jobs -----------------------------------------------------------------

// Shows the records the job fetches as a table, each laid out by `shown`; --json gives them as
// they came.
template<class T>
void showRecords(Invocation &invocation, ListJob<T> *job, const QList<Column> &columns,
                 QJsonObject (*shown)(const QJsonValue &))
{
    // The fetched rows and the table are built apart, because shown() adds members such as
    // "targetList" that are meant for reading and must not turn up in the JSON data.
    const auto answer = invocation.session().fetch(job);
    const QJsonArray rows = recordRows(answer.value);
    QJsonArray table;
    for (const QJsonValue &row : rows) {
        table.append(shown(row));
    }
    invocation.print(Report(rows, answer.metadata).table(columns, table));
}

// Shows the one record the job fetches, as `shown` lays it out; fails with `missing` when the
// provider has none.
template<class T>
void showRecord(Invocation &invocation, ItemJob<T> *job, const QString &missing,
                const QList<Column> &columns, QJsonObject (*shown)(const QJsonValue &))
{
    const auto answer = invocation.session().fetch(job);
    // Tests the value before it is turned into JSON, so that a missing record gives the caller's
    // message instead of a list of blank fields.
    if (!answer.value.isValid()) {
        throw Failure{Exit::Status, missing, answer.metadata};
    }
    const QJsonObject record = recordJson(answer.value);
    // The report takes the plain record as its data, and only the details go through shown(), the
    // same split as in showRecords().
    invocation.print(Report(record, answer.metadata).details(columns, shown(record)));
}

// "targetList" is no member of the fetched record; shownBuildService() derives it. A table that
// uses these columns without that function would have no text for the targets.
const QList<Column> buildServiceColumns = {{u"ID"_s, u"id"_s},
                                           {u"Name"_s, u"name"_s},
                                           {u"Targets"_s, u"targetList"_s},
                                           {u"Registration"_s, u"url"_s}};

// A build service as the table and the details show it: its targets by id on one line.
QJsonObject shownBuildService(const QJsonValue &row)
{
    // Works on a copy of the row, so the "targets" array stays as it was for the caller's JSON
    // data. Targets with the ids "deb-12" and "rpm-9" read "deb-12, rpm-9".
    QJsonObject object = row.toObject();
    object.insert(u"targetList"_s, joined(object.value(u"targets"_s).toArray(), u"id"_s));
    return object;
}

// Shares its columns and its layout function with showBuildService(), so the list and the single
// record show the same fields.
void listBuildServices(Invocation &invocation)
{
    showRecords(invocation, invocation.provider().requestBuildServices(), buildServiceColumns,
                shownBuildService);
}

// The ID is required by the command table, so checkArgumentCount() has refused an absent or empty
// one before this runs.
void showBuildService(Invocation &invocation)
{
    const QString id = invocation.argument(0);
    showRecord(invocation, invocation.provider().requestBuildService(id),
               u"the provider has no build service "_s + id, buildServiceColumns,
               shownBuildService);
}

// "percent" is derived by shownJob() from the record's "progress"; the other keys are read
// straight from the record.
const QList<Column> jobColumns = {{u"ID"_s, u"id"_s},
                                  {u"Status"_s, u"status"_s},
                                  {u"Progress"_s, u"percent"_s},
                                  {u"Service"_s, u"buildServiceId"_s},
                                  {u"Target"_s, u"target"_s},
                                  {u"Message"_s, u"message"_s}};

QJsonObject shownJob(const QJsonObject &job)
{
    QJsonObject shown = job;
    const QString percent =
        QString::number(qRound(job.value(u"progress"_s).toDouble() * 100)) + u'%';
    shown.insert(u"percent"_s, percent);
    return shown;
}

// The project object only carries the ID to the request; no project is fetched.
void listJobs(Invocation &invocation)
{
    Project project;
    project.setId(invocation.argument(0));
    const auto answer =
        invocation.session().fetch(invocation.provider().requestBuildServiceJobs(project));
    const QJsonArray rows = recordRows(answer.value);
    // Follows the same steps as showRecords(), which cannot be used here because shownJob() takes
    // an object and not a QJsonValue.
    QJsonArray shown;
    for (const QJsonValue &row : rows) {
        shown.append(shownJob(row.toObject()));
    }
    invocation.print(Report(rows, answer.metadata).table(jobColumns, shown));
}

// Makes one of two different requests. With --output it asks for the job's output alone and
// returns without fetching the job's fields; otherwise it shows the fields.
void showJob(Invocation &invocation)
{
    const QString id = invocation.argument(0);
    Provider provider = invocation.provider();
    if (invocation.isSet(u"output"_s)) {
        const auto answer = invocation.session().fetch(provider.requestBuildServiceJobOutput(id));
        if (!answer.value.isValid()) {
            throw Failure{Exit::Status, u"the provider has no output of job "_s + id,
                          answer.metadata};
        }
        const QString output = answer.value.output();
        // JSON mode must print one document, so there the output becomes a string member beside
        // the ID. Otherwise the text skips the report and goes to stdout directly, so that it can
        // be piped on as it came.
        if (invocation.output().json()) {
            invocation.print(
                Report(QJsonObject{{u"id"_s, id}, {u"output"_s, output}}, answer.metadata));
        } else {
            // Written by length rather than as a C string, so a null character inside the output
            // does not cut it short.
            const QByteArray text = output.toUtf8();
            std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
            // Ends the last line when the job did not, so that a shell prompt starts on a line of
            // its own. Empty output has no final newline either and therefore prints one blank
            // line.
            if (!text.endsWith('\n')) {
                std::fputc('\n', stdout);
            }
            // stdout is buffered; flushing hands the whole text over before the command returns.
            std::fflush(stdout);
        }
        return;
    }
    const auto answer = invocation.session().fetch(provider.requestBuildServiceJob(id));
    if (!answer.value.isValid()) {
        throw Failure{Exit::Status, u"the provider has no build job "_s + id, answer.metadata};
    }
    // The record goes into the report unchanged, and shownJob() gives the details their
    // percentage. There are more fields here than in the table of jobs, such as the project and
    // the link.
    const QJsonObject record = recordJson(answer.value);
    invocation.print(Report(record, answer.metadata)
                         .details({{u"ID"_s, u"id"_s},
                                   {u"Name"_s, u"name"_s},
                                   {u"Status"_s, u"status"_s},
                                   {u"Progress"_s, u"percent"_s},
                                   {u"Project"_s, u"projectId"_s},
                                   {u"Service"_s, u"buildServiceId"_s},
                                   {u"Target"_s, u"target"_s},
                                   {u"Link"_s, u"url"_s},
                                   {u"Message"_s, u"message"_s}},
                                  shownJob(record)));
}

// All three arguments are required and non-empty by the time this runs. Whether the target belongs
// to the service is not checked here; the provider decides that.
void build(Invocation &invocation)
{
    BuildServiceJob job;
    job.setProjectId(invocation.argument(0));
    job.setBuildServiceId(invocation.argument(1));
    job.setTarget(invocation.argument(2));
    const Metadata metadata =
        invocation.session().fetch(invocation.provider().createBuildServiceJob(job));
    // The ID of the new job comes from the answer's metadata and may be empty. The JSON data then
    // holds an empty "id", and the line says only that a build started.
    const QString id = metadata.resultingId();
    invocation.print(
        Report(QJsonObject{{u"id"_s, id},
                           {u"projectId"_s, job.projectId()},
                           {u"buildServiceId"_s, job.buildServiceId()},
                           {u"target"_s, job.target()}},
               metadata)
            .line(id.isEmpty() ? u"Started a build."_s : u"Started build job %1."_s.arg(id)));
}

void cancelJob(Invocation &invocation)
{
    // The request takes a job object, of which only the ID is filled in; the job's state is not
    // looked up before the cancellation is sent.
    BuildServiceJob job;
    job.setId(invocation.argument(0));
    confirm(invocation, invocation.provider().cancelBuildServiceJob(job),
            QJsonObject{{u"id"_s, job.id()}}, u"Cancelled build job %1."_s.arg(job.id()));
}

// Opens the local file first, then makes the upload job, runs it under a progress display and
// reports the size. A file that openUpload() refuses stops the command before a provider is asked
// for.
void uploadSource(Invocation &invocation)
{
    const QString projectId = invocation.argument(0);
    const QString path = invocation.argument(1);
    // Must live until the transfer is over: a streamed upload reads from the file object that
    // source owns, and the job gets only a plain pointer to it.
    const UploadSource source = openUpload(path);
    // Only the last part of the path is sent, so "dist/inkwell-0.1.tar.gz" is uploaded as
    // "inkwell-0.1.tar.gz".
    const QString fileName = QFileInfo(path).fileName();
    Provider provider = invocation.provider();
    // The two overloads differ in where the content comes from: an open file that is read while
    // sending, or bytes that are already in memory.
    PostJob *job =
        source.streamed()
            ? provider.uploadTarballToBuildService(projectId, fileName, source.file.get())
            : provider.uploadTarballToBuildService(projectId, fileName, source.bytes);
    // Declared outside the block because the report needs it after the progress display is gone.
    Metadata metadata;
    {
        // Created before fetch(), which runs the job, so that it can follow the transfer from the
        // start. The block ends its life before the report is printed, and also when fetch()
        // throws, which keeps the progress line and the result apart.
        UploadProgress progress(job);
        metadata = invocation.session().fetch(job);
    }
    // The data gives the size as a plain number of bytes for scripts; the line for people uses
    // humanSize().
    invocation.print(Report(QJsonObject{{u"projectId"_s, projectId},
                                        {u"fileName"_s, fileName},
                                        {u"bytes"_s, source.size}},
                            metadata)
                         .line(u"Uploaded %1 (%2) to project %3."_s.arg(
                             fileName, humanSize(source.size), projectId)));
}

// --- publishing ---------------------------------------------------------------------------

const QList<Column> publisherColumns = {{u"ID"_s, u"id"_s},
                                        {u"Name"_s, u"name"_s},
                                        {u"Fields"_s, u"fieldList"_s},
                                        {u"Targets"_s, u"targetList"_s}};

// A publisher as the table and the details show it: its fields and targets by name.
QJsonObject shownPublisher(const QJsonValue &row)
{
    // Adds the two joined texts beside the arrays they come from. Only names are picked, so
    // whatever else a field or a target holds is seen in the JSON data alone.
    QJsonObject object = row.toObject();
    object.insert(u"fieldList"_s, joined(object.value(u"fields"_s).toArray(), u"name"_s));
    object.insert(u"targetList"_s, joined(object.value(u"targets"_s).toArray(), u"name"_s));
    return object;
}

// Takes the same route as listBuildServices(), with the publishers' own columns and layout.
void listPublishers(Invocation &invocation)
{
    showRecords(invocation, invocation.provider().requestPublishers(), publisherColumns,
                shownPublisher);
}

void showPublisher(Invocation &invocation)
{
    // The ID also goes into the message, so the user sees which publisher was not found.
    const QString id = invocation.argument(0);
    showRecord(invocation, invocation.provider().requestPublisher(id),
               u"the provider has no publisher "_s + id, publisherColumns, shownPublisher);
}

// The project and the field are built from the arguments alone, and nothing is fetched first. DATA
// and --type are both optional: an absent one is sent as an empty text, because neither argument()
// nor value() fails on a missing entry.
void savePublisherField(Invocation &invocation)
{
    Project project;
    project.setId(invocation.argument(0));
    PublisherField field;
    field.setName(invocation.argument(1));
    field.setData(invocation.argument(2));
    field.setType(invocation.value(u"type"_s));
    // The printed data is read back from the two objects, so it shows exactly what the request was
    // given.
    confirm(invocation, invocation.provider().savePublisherField(project, field),
            QJsonObject{{u"projectId"_s, project.id()},
                        {u"name"_s, field.name()},
                        {u"type"_s, field.type()},
                        {u"data"_s, field.data()}},
            u"Saved the field %1 for project %2."_s.arg(field.name(), project.id()));
}

// Both objects carry nothing but their ID. That the job has completed is left for the provider to
// judge; no status is fetched here.
void publish(Invocation &invocation)
{
    BuildServiceJob job;
    job.setId(invocation.argument(0));
    Publisher publisher;
    publisher.setId(invocation.argument(1));
    confirm(invocation, invocation.provider().publishBuildJob(job, publisher),
            QJsonObject{{u"jobId"_s, job.id()}, {u"publisherId"_s, publisher.id()}},
            u"Published the result of build job %1 through publisher %2."_s.arg(job.id(),
                                                                                publisher.id()));
}

// --- remote accounts ----------------------------------------------------------------------

const QList<Column> accountColumns = {{u"ID"_s, u"id"_s},
                                      {u"Type"_s, u"type"_s},
                                      {u"Service"_s, u"remoteServiceId"_s},
                                      {u"Login"_s, u"login"_s},
                                      {u"Data"_s, u"data"_s}};

// The columns are all plain members of the record, so the rows go to the table without a layout
// function.
void listRemoteAccounts(Invocation &invocation)
{
    const auto answer = invocation.session().fetch(invocation.provider().requestRemoteAccounts());
    const QJsonArray rows = recordRows(answer.value);
    invocation.print(Report(rows, answer.metadata).table(accountColumns, rows));
}

// Fills the account from the options; reports whether any field was given. The password comes
// from the environment, never from the command line that every user can see.
bool applyAccountOptions(const Invocation &invocation, RemoteAccount &account)
{
    // Becomes true for any option that is present, even with an empty value, and for a password
    // from the environment.
    bool any = false;
    // Leaves a field alone when its option is absent. An edit depends on this: the account then
    // already holds the provider's values, and they must survive.
    const auto apply = [&](const QString &option, void (RemoteAccount::*set)(const QString &)) {
        if (invocation.isSet(option)) {
            (account.*set)(invocation.value(option));
            any = true;
        }
    };
    apply(u"type"_s, &RemoteAccount::setType);
    apply(u"service"_s, &RemoteAccount::setRemoteServiceId);
    apply(u"login"_s, &RemoteAccount::setLogin);
    apply(u"data"_s, &RemoteAccount::setData);
    // A null result means that the variable is not set, and the password is left as it is. A
    // variable that is set but empty is not null, so it sets an empty password and counts as a
    // change.
    const QByteArray password = qgetenv("SORVANE_REMOTE_PASSWORD");
    if (!password.isNull()) {
        // The environment holds bytes in the locale's encoding, hence the local conversion and not
        // a fixed UTF-8 one.
        account.setPassword(QString::fromLocal8Bit(password));
        any = true;
    }
    return any;
}

// Laid out like project(): the first argument is an action or, when it is none of them, the ID of
// the account to show.
void remoteAccount(Invocation &invocation)
{
    const QString action = invocation.argument(0);
    const QString id = invocation.argument(1);
    Provider provider = invocation.provider();
    RemoteAccount account;
    if (action == u"add"_s) {
        if (!id.isEmpty()) {
            invocation.usageError(u"remote-account add takes no ID"_s);
        }
        applyAccountOptions(invocation, account);
        // Tests the filled account and not the options, so an option given with an empty value is
        // refused as well. The type, the data and the password may be left out.
        if (account.remoteServiceId().isEmpty() || account.login().isEmpty()) {
            invocation.usageError(u"remote-account add needs --service and --login"_s);
        }
        const Metadata metadata = invocation.session().fetch(provider.createRemoteAccount(account));
        QJsonObject data = recordJson(account);
        data.insert(u"id"_s, metadata.resultingId());
        // Kept without its full stop because the sentence can end in two ways: "Added the account
        // demo on 3." when the answer has no ID, or "Added the account demo on 3 as remote account
        // 7." when it has.
        const QString added =
            u"Added the account %1 on %2"_s.arg(account.login(), account.remoteServiceId());
        invocation.print(
            Report(data, metadata)
                .line(metadata.resultingId().isEmpty()
                          ? added + u"."_s
                          : added + u" as remote account %1."_s.arg(metadata.resultingId())));
        return;
    }
    if (action == u"edit"_s || action == u"remove"_s) {
        if (id.isEmpty()) {
            invocation.usageError(
                u"missing argument ID (usage: sorvane remote-account %1 ID)"_s.arg(action));
        }
        // A removal needs only the ID, so it is dealt with before the request that an edit has to
        // make first.
        if (action == u"remove"_s) {
            confirm(invocation, provider.deleteRemoteAccount(id), QJsonObject{{u"id"_s, id}},
                    u"Removed remote account %1."_s.arg(id));
            return;
        }
        // The protocol replaces every field: start from what the provider holds.
        const auto current = invocation.session().fetch(provider.requestRemoteAccount(id));
        // Stops the edit here, since without a stored account there are no values to keep for the
        // fields not given.
        if (!current.value.isValid()) {
            throw Failure{Exit::Status, u"the provider has no remote account "_s + id,
                          current.metadata};
        }
        // The options are laid over the stored values. With "--data region=south" only the data
        // changes, and the type, the service and the login are sent back as they were fetched.
        account = current.value;
        if (!applyAccountOptions(invocation, account)) {
            invocation.usageError(u"remote-account edit needs at least one field to change"_s);
        }
        confirm(invocation, provider.editRemoteAccount(account), recordJson(account),
                u"Changed remote account %1."_s.arg(id));
        return;
    }
    // Reached when the first word is no action. A second word is then one too many, so it is
    // refused before any request.
    if (!id.isEmpty()) {
        invocation.usageError(u"unexpected argument '%1' (usage: sorvane remote-account ID, or "
                              u"sorvane remote-account add|edit|remove ...)"_s.arg(id));
    }
    // Here action holds the account's ID.
    const auto answer = invocation.session().fetch(provider.requestRemoteAccount(action));
    if (!answer.value.isValid()) {
        throw Failure{Exit::Status, u"the provider has no remote account "_s + action,
                      answer.metadata};
    }
    const QJsonObject record = recordJson(answer.value);
    invocation.print(Report(record, answer.metadata).details(accountColumns, record));
}

// The names match those in applyAccountOptions(). There is no option for the password: that
// function reads it from the environment, and the command's help names the variable.
QList<QCommandLineOption> accountOptions()
{
    return {
        {u"type"_s, u"The kind of remote service."_s, u"TYPE"_s},
        {u"service"_s, u"The remote service's id."_s, u"ID"_s},
        {u"login"_s, u"The login on the remote service."_s, u"NAME"_s},
        {u"data"_s, u"Further data the remote service needs."_s, u"TEXT"_s},
    };
}

} // namespace

// Each entry ties a command's name, arguments, help texts, options and service to the function
// that carries it out. An argument in square brackets is optional to checkArgumentCount(), and it
// has to follow the required ones, because the first missing argument is found by position. An
// option added to an entry also needs code that reads it in the function named there.
QList<Command> buildCommands()
{
    // The program help lists the commands in the order they have here, so related commands stand
    // together.
    return {
        {u"projects"_s,
         {},
         u"List the build-service projects"_s,
         u"Their ids are what project, jobs, build and upload-source take."_s,
         {},
         Service::BuildService,
         listProjects,
         false,
         {u"sorvane --user demo projects"_s}},
        {u"project"_s,
         {u"ID|create|edit|delete"_s, u"[ID]"_s},
         u"Show, create, change or delete a build-service project"_s,
         u"'project ID' shows one project; 'project create --name NAME ...' creates one and "
         u"prints its id; 'project edit ID ...' sends the fields given; 'project delete ID' "
         u"removes it. The writes need --user."_s,
         projectOptions(),
         Service::BuildService,
         project,
         false,
         {u"sorvane --user demo project 1"_s,
          u"sorvane --user demo project create --name inkwell --version 0.1 --license MIT"_s,
          u"sorvane --user demo project edit 2 --version 0.9.1"_s}},
        {u"build-services"_s,
         {},
         u"List the build services and their targets"_s,
         u"The ids of a service and of its targets are what build takes."_s,
         {},
         Service::BuildService,
         listBuildServices,
         false,
         {u"sorvane build-services"_s}},
        {u"build-service"_s,
         {u"ID"_s},
         u"Show one build service and its targets"_s,
         u"ID is one of those build-services lists."_s,
         {},
         Service::BuildService,
         showBuildService,
         false,
         {u"sorvane build-service 1"_s, u"sorvane --json build-service 1"_s}},
        {u"jobs"_s,
         {u"PROJECT-ID"_s},
         u"List the build jobs of a project"_s,
         u"Shows each job's status (running, completed, failed) and progress."_s,
         {},
         Service::BuildService,
         listJobs,
         false,
         {u"sorvane --user demo jobs 1"_s}},
        {u"job"_s,
         {u"ID"_s},
         u"Show one build job, or what it wrote"_s,
         u"With --output the job's output is printed as it is."_s,
         {{u"output"_s, u"Print the job's output instead of its fields."_s}},
         Service::BuildService,
         showJob,
         false,
         {u"sorvane --user demo job 1"_s, u"sorvane --user demo job 1 --output"_s}},
        {u"build"_s,
         {u"PROJECT-ID"_s, u"SERVICE-ID"_s, u"TARGET"_s},
         u"Start a build of a project"_s,
         u"The build service SERVICE-ID builds the project for its target TARGET (see "
         u"build-services); prints the new job's id. Needs --user."_s,
         {},
         Service::BuildService,
         build,
         false,
         {u"sorvane --user demo build 1 1 deb-12"_s}},
        {u"cancel-job"_s,
         {u"ID"_s},
         u"Cancel a running build job"_s,
         u"Needs --user."_s,
         {},
         Service::BuildService,
         cancelJob,
         false,
         {u"sorvane --user demo cancel-job 2"_s}},
        {u"upload-source"_s,
         {u"PROJECT-ID"_s, u"FILE"_s},
         u"Upload a source archive for a project"_s,
         u"Sends FILE under its own name, with a progress bar when stderr is a terminal. "
         u"Needs --user."_s,
         {},
         Service::BuildService,
         uploadSource,
         false,
         {u"sorvane --user demo upload-source 1 quillpad-2.4.2.tar.gz"_s}},
        {u"publishers"_s,
         {},
         u"List the publishers with the fields they ask for"_s,
         u"Their ids are what publish-job takes."_s,
         {},
         Service::BuildService,
         listPublishers,
         false,
         {u"sorvane publishers"_s}},
        {u"publisher"_s,
         {u"ID"_s},
         u"Show one publisher with the fields it asks for"_s,
         u"ID is one of those publishers lists."_s,
         {},
         Service::BuildService,
         showPublisher,
         false,
         {u"sorvane publisher 1"_s}},
        {u"publisher-field"_s,
         {u"PROJECT-ID"_s, u"NAME"_s, u"[DATA]"_s},
         u"Save the value of a publisher field for a project"_s,
         u"Stores DATA (empty when left out) as the field NAME of the project, of the type "
         u"--type; publishers ask for their fields (see publisher). Needs --user."_s,
         {{u"type"_s, u"The field's type, as the publisher names it."_s, u"TYPE"_s}},
         Service::BuildService,
         savePublisherField,
         false,
         {u"sorvane --user demo publisher-field 2 Channel --type string stable"_s}},
        // "publish" is the content item's.
        {u"publish-job"_s,
         {u"JOB-ID"_s, u"PUBLISHER-ID"_s},
         u"Publish the result of a build job"_s,
         u"Only a completed job has a result. Needs --user."_s,
         {},
         Service::BuildService,
         publish,
         false,
         {u"sorvane --user demo publish-job 1 1"_s}},
        {u"remote-accounts"_s,
         {},
         u"List the account's accounts on remote services"_s,
         u"Passwords are never shown. Needs --user."_s,
         {},
         Service::BuildService,
         listRemoteAccounts,
         false,
         {u"sorvane --user demo remote-accounts"_s}},
        {u"remote-account"_s,
         {u"ID|add|edit|remove"_s, u"[ID]"_s},
         u"Show, add, change or remove a remote account"_s,
         u"'remote-account ID' shows one; 'remote-account add --service ID --login NAME ...' "
         u"adds one and prints its id; 'remote-account edit ID ...' changes the fields given; "
         u"'remote-account remove ID' removes it. The password is read from "
         u"SORVANE_REMOTE_PASSWORD. Needs --user."_s,
         accountOptions(),
         Service::BuildService,
         remoteAccount,
         false,
         {u"sorvane --user demo remote-account 1"_s,
          u"sorvane --user demo remote-account edit 1 --data region=south"_s}},
    };
}

} // namespace SorvaneCli
