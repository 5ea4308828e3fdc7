// The build service's operations of Provider: projects, build services and jobs, publishers and
// remote accounts.

#include "buildservice.h"
#include "buildservicejob.h"
#include "buildservicejoboutput.h"
#include "itemjob.h"
#include "listjob.h"
#include "postjob.h"
#include "project.h"
#include "provider_p.h"
#include "publisher.h"
#include "publisherfield.h"
#include "remoteaccount.h"

#include <initializer_list>

namespace Sorvane {

namespace {

// Every id of the path names an object: an empty one would address the listing instead.
bool haveIds(std::initializer_list<QString> ids)
{
    // One empty id is enough to refuse the call, and a null string counts as empty.
    for (const QString &id : ids) {
        if (id.isEmpty()) {
            return false;
        }
    }
    return true;
}

// Leaves the key out altogether when the value is empty, so a blank field never reaches the server
// as an empty one.
void insertIfNotEmpty(QMap<QString, QString> &form, const char *name, const QString &value)
{
    if (!value.isEmpty()) {
        form.insert(QString::fromLatin1(name), value);
    }
}

// Shared by the create, edit and delete calls. The project's id is not part of the form: edit and
// delete put it in the path.
QMap<QString, QString> projectForm(const Project &project)
{
    QMap<QString, QString> form;
    insertIfNotEmpty(form, "name", project.name());
    insertIfNotEmpty(form, "summary", project.summary());
    insertIfNotEmpty(form, "description", project.description());
    insertIfNotEmpty(form, "url", project.url());
    if (!project.developers().isEmpty()) {
        // The list travels as one form value with a line feed between entries: "dev1" and "dev2"
        // become two lines of the same field.
        form.insert(QStringLiteral("developers"), project.developers().join(QLatin1Char('\n')));
    }
    insertIfNotEmpty(form, "version", project.version());
    insertIfNotEmpty(form, "license", project.license());
    insertIfNotEmpty(form, "requirements", project.requirements());
    // A spec file set to an empty text is sent, so that an edit can clear it.
    if (!project.specFile().isNull()) {
        // The test above is for null, not empty: QString() leaves the key out, while QString("")
        // sends it with an empty value.
        form.insert(QStringLiteral("specfile"), project.specFile());
    }
    return form;
}

// Unlike projectForm(), this sends all five keys even when their values are empty. The account's
// id is left out, since only an edit has one to give and puts it in the path.
QMap<QString, QString> accountForm(const RemoteAccount &account)
{
    return {{QStringLiteral("login"), account.login()},
            {QStringLiteral("password"), account.password()},
            {QStringLiteral("type"), account.type()},
            {QStringLiteral("typeid"), account.remoteServiceId()},
            {QStringLiteral("data"), account.data()}};
}

// The writes that carry nothing but their path still send a form, as the protocol's servers
// expect a body.
QMap<QString, QString> dummyForm()
{
    return {{QStringLiteral("dummyparameter"), QStringLiteral("dummyvalue")}};
}

} // namespace

// --- projects -----------------------------------------------------------------------------

ListJob<Project> *Provider::requestProjects() const
{
    return d->get<ListJob<Project>>("buildservice/project/list");
}

// Returns null and sends nothing when the id is empty. The other calls below that check their ids
// do the same, so a caller must test the pointer before connecting to the job.
ItemJob<Project> *Provider::requestProject(const QString &id) const
{
    if (!haveIds({id})) {
        return nullptr;
    }
    return d->get<ItemJob<Project>>(OcsPath("buildservice/project/get/%1", {id}));
}

// No id is checked because a new project has none yet; one set on the object is ignored.
PostJob *Provider::createProject(const Project &project) const
{
    return d->post<PostJob>("buildservice/project/create", projectForm(project));
}

// The id picks the project and the form carries the new values. A field emptied by the caller is
// not sent, apart from the spec file.
PostJob *Provider::editProject(const Project &project) const
{
    if (!haveIds({project.id()})) {
        return nullptr;
    }
    return d->post<PostJob>(OcsPath("buildservice/project/edit/%1", {project.id()}),
                            projectForm(project));
}

// Only the id has to be set; whatever other fields the project holds go along in the same form an
// edit sends.
PostJob *Provider::deleteProject(const Project &project) const
{
    if (!haveIds({project.id()})) {
        return nullptr;
    }
    return d->post<PostJob>(OcsPath("buildservice/project/delete/%1", {project.id()}),
                            projectForm(project));
}

// --- build services and jobs -----------------------------------------------------------------

ListJob<BuildService> *Provider::requestBuildServices() const
{
    return d->get<ListJob<BuildService>>("buildservice/buildservices/list");
}

ItemJob<BuildService> *Provider::requestBuildService(const QString &id) const
{
    if (!haveIds({id})) {
        return nullptr;
    }
    return d->get<ItemJob<BuildService>>(OcsPath("buildservice/buildservices/get/%1", {id}));
}

// Only the project's id is read, so a Project with nothing else set will do.
ListJob<BuildServiceJob> *Provider::requestBuildServiceJobs(const Project &project) const
{
    if (!haveIds({project.id()})) {
        return nullptr;
    }
    return d->get<ListJob<BuildServiceJob>>(OcsPath("buildservice/jobs/list/%1", {project.id()}));
}

ItemJob<BuildServiceJob> *Provider::requestBuildServiceJob(const QString &id) const
{
    if (!haveIds({id})) {
        return nullptr;
    }
    return d->get<ItemJob<BuildServiceJob>>(OcsPath("buildservice/jobs/get/%1", {id}));
}

// The id is that of the build job; an output has no id of its own.
ItemJob<BuildServiceJobOutput> *Provider::requestBuildServiceJobOutput(const QString &id) const
{
    if (!haveIds({id})) {
        return nullptr;
    }
    return d->get<ItemJob<BuildServiceJobOutput>>(OcsPath("buildservice/jobs/getoutput/%1", {id}));
}

// The job serves as the description of the build to start: its project, build service and target
// ids are all required, and its own id, name and status are not sent. The order in the path
// matters: project "7", build service "3" and target "x" give "create/7/3/x".
PostJob *Provider::createBuildServiceJob(const BuildServiceJob &job) const
{
    if (!haveIds({job.projectId(), job.buildServiceId(), job.target()})) {
        return nullptr;
    }
    return d->post<PostJob>(OcsPath("buildservice/jobs/create/%1/%2/%3",
                                    {job.projectId(), job.buildServiceId(), job.target()}),
                            dummyForm());
}

// Needs the id the server gave the job. The object passed to createBuildServiceJob() is not
// changed by that call, so it cannot be used here until its id is set.
PostJob *Provider::cancelBuildServiceJob(const BuildServiceJob &job) const
{
    if (!haveIds({job.id()})) {
        return nullptr;
    }
    return d->post<PostJob>(OcsPath("buildservice/jobs/cancel/%1", {job.id()}), dummyForm());
}

PostJob *Provider::uploadTarballToBuildService(const QString &projectId, const QString &fileName,
                                               const QByteArray &payload) const
{
    if (!haveIds({projectId})) {
        return nullptr;
    }
    // The file goes in the multipart field "source", with no other form fields beside it. This
    // FilePart ends with the function, so postMultipart() must take what it needs from the pointer
    // before returning.
    const FilePart file{fileName, payload, QStringLiteral("source")};
    return d->postMultipart(OcsPath("buildservice/project/uploadsource/%1", {projectId}), {},
                            &file);
}

PostJob *Provider::uploadTarballToBuildService(const QString &projectId, const QString &fileName,
                                               QIODevice *payload) const
{
    if (!haveIds({projectId})) {
        return nullptr;
    }
    // The same upload with the content taken from a device: the byte array member stays empty and
    // the device fills the last one.
    const FilePart file{fileName, {}, QStringLiteral("source"), payload};
    return d->postMultipartDevice(OcsPath("buildservice/project/uploadsource/%1", {projectId}), {},
                                  file);
}

// --- publishing ---------------------------------------------------------------------------

ListJob<Publisher> *Provider::requestPublishers() const
{
    return d->get<ListJob<Publisher>>("buildservice/publishing/getpublishingcapabilities");
}

ItemJob<Publisher> *Provider::requestPublisher(const QString &id) const
{
    if (!haveIds({id})) {
        return nullptr;
    }
    return d->get<ItemJob<Publisher>>(OcsPath("buildservice/publishing/getpublisher/%1", {id}));
}

// Sends one field per call, as entry 0 of the "fields" array, so saving three fields takes three
// calls. The project's id says where they belong; no publisher is named.
PostJob *Provider::savePublisherField(const Project &project, const PublisherField &field) const
{
    if (!haveIds({project.id()})) {
        return nullptr;
    }
    return d->post<PostJob>(OcsPath("buildservice/publishing/savefields/%1", {project.id()}),
                            {{QStringLiteral("fields[0][name]"), field.name()},
                             {QStringLiteral("fields[0][fieldtype]"), field.type()},
                             {QStringLiteral("fields[0][data]"), field.data()}});
}

// The job's id comes first in the path, then the publisher's: "11" and "4" give
// "publishtargetresult/11/4". Only the ids are read, so checking isCompleted() beforehand is left
// to the caller.
PostJob *Provider::publishBuildJob(const BuildServiceJob &job, const Publisher &publisher) const
{
    if (!haveIds({job.id(), publisher.id()})) {
        return nullptr;
    }
    return d->post<PostJob>(
        OcsPath("buildservice/publishing/publishtargetresult/%1/%2", {job.id(), publisher.id()}),
        dummyForm());
}

// --- remote accounts ----------------------------------------------------------------------

ListJob<RemoteAccount> *Provider::requestRemoteAccounts() const
{
    return d->get<ListJob<RemoteAccount>>("buildservice/remoteaccounts/list/");
}

ItemJob<RemoteAccount> *Provider::requestRemoteAccount(const QString &id) const
{
    if (!haveIds({id})) {
        return nullptr;
    }
    return d->get<ItemJob<RemoteAccount>>(OcsPath("buildservice/remoteaccounts/get/%1", {id}));
}

PostJob *Provider::createRemoteAccount(const RemoteAccount &account) const
{
    return d->post<PostJob>("buildservice/remoteaccounts/add", accountForm(account));
}

// Fill in the whole account before an edit: an object with just an id and a new login would send
// its empty password, type and data as well.
PostJob *Provider::editRemoteAccount(const RemoteAccount &account) const
{
    if (!haveIds({account.id()})) {
        return nullptr;
    }
    return d->post<PostJob>(OcsPath("buildservice/remoteaccounts/edit/%1", {account.id()}),
                            accountForm(account));
}

// Takes the bare id, so the caller needs no RemoteAccount with its login and password at hand.
PostJob *Provider::deleteRemoteAccount(const QString &id) const
{
    if (!haveIds({id})) {
        return nullptr;
    }
    return d->post<PostJob>(OcsPath("buildservice/remoteaccounts/remove/%1", {id}));
}

} // namespace Sorvane
