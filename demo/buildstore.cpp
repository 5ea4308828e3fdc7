/*
 * Answers the build service requests from record lists held in memory. load fills the lists from
 * the data files and checks how they refer to each other, so it must succeed before addRoutes
 * binds the paths to handlers that serve requests. A handler gets its path arguments as a list,
 * looks up the records they name, answers with an error if one is missing, and otherwise shows or
 * changes them in place. Jobs tie the rest together: createJob needs a project and a service's
 * target, reading a job moves it on, and publish takes it only once it is completed.
 */
#include "buildstore.h"

#include "form.h"
#include "service.h"

#include <QDir>

namespace SorvaneDemo {

namespace {

// The numbers are stored as text in a job's "status", so they are what buildjobs.xml holds and
// what clients read. Running is the only state that changes here: advance turns it into Completed
// and cancelJob into Failed, and both are final.
enum JobStatus { Running = 1, Completed = 2, Failed = 3 };

// The form fields a client may write to a project. "projectid" is left out on purpose of identity:
// jobs, sources and saved fields refer to a project by it, so neither createProject nor
// editProject may take it from a form.
const QStringList projectFields = {
    QStringLiteral("name"),       QStringLiteral("version"),  QStringLiteral("license"),
    QStringLiteral("url"),        QStringLiteral("summary"),  QStringLiteral("description"),
    QStringLiteral("developers"), QStringLiteral("specfile"), QStringLiteral("requirements")};

// The form fields a client may write to a remote account; "id" is not among them, so an edit
// cannot change it.
const QStringList accountFields = {QStringLiteral("type"), QStringLiteral("typeid"),
                                   QStringLiteral("data"), QStringLiteral("login"),
                                   QStringLiteral("password")};

// For lists whose records are served unchanged: listAnswer takes a function that turns a stored
// record into the one shown. Jobs pass present instead, which drops their output.
Record identity(const Record &record) { return record; }

/// The answer of a creating write: the new object's id in the element clients read it from.
HttpResponse createdAnswer(const QString &element, const QString &id)
{
    // The element can differ from the one that stores the id: a new job is answered as
    // "buildjobid" but keeps its id in "id".
    return okAnswer({Record::leaf(element, id)});
}

// The ids are compared as numbers, not as text, so "9" and "10" lead to "11" and not to "10"
// again. An id that is not a number counts as 0, and an empty list gives "1".
QString nextIdOf(const QList<Record> &records, QStringView element)
{
    qlonglong largest = 0;
    for (const Record &record : records) {
        largest = qMax(largest, record.value(element).toLongLong());
    }
    return QString::number(largest + 1);
}

// The ids of a data file must be there and unique; projects keep theirs in "projectid".
bool checkIdElements(const QList<Record> &records, QStringView element, const QString &where,
                     QString &error)
{
    // Both mistakes end in the same message, and the first one found stops the check: with the ids
    // 1, 2, 1 it is the third record that fails.
    QSet<QString> seen;
    for (const Record &record : records) {
        const QString id = record.value(element);
        if (id.isEmpty() || seen.contains(id)) {
            error = where + QStringLiteral(": a %1 without an id or with the id \"%2\" twice")
                                .arg(record.name, id);
            return false;
        }
        seen.insert(id);
    }
    return true;
}

// Finds the target by id among the children of the service's "supportedtargets", or gives null if
// the service has no such element or no such target. The pointer points into the service record,
// so it is good only as long as that record stays in place.
const Record *targetOf(const Record &service, const QString &target)
{
    if (const Record *targets = service.child(u"supportedtargets")) {
        for (const Record &candidate : targets->children) {
            if (candidate.value(u"id") == target) {
                return &candidate;
            }
        }
    }
    return nullptr;
}

} // namespace

// Returns false at the first problem, with error telling what it was. The lists may then be partly
// filled, so a store that failed to load is not to be used.
bool BuildStore::load(const QString &dataDir, QString &error)
{
    const QDir dir(dataDir);
    // The conditions run from left to right and stop at the first failure, so error keeps the
    // message of the file that caused it and the later files are not read.
    if (!readRecordList(dataDir, QStringLiteral("projects.xml"), QStringLiteral("project"),
                        m_projects, error) ||
        !checkIdElements(m_projects, u"projectid", dir.filePath(QStringLiteral("projects.xml")),
                         error) ||
        !readIdentifiedRecords(dataDir, QStringLiteral("buildservices.xml"),
                               QStringLiteral("buildservice"), m_services, error) ||
        !readIdentifiedRecords(dataDir, QStringLiteral("buildjobs.xml"), QStringLiteral("buildjob"),
                               m_jobs, error) ||
        !readIdentifiedRecords(dataDir, QStringLiteral("publishers.xml"),
                               QStringLiteral("publisher"), m_publishers, error) ||
        !readIdentifiedRecords(dataDir, QStringLiteral("remoteaccounts.xml"),
                               QStringLiteral("remoteaccount"), m_accounts, error)) {
        return false;
    }
    // Jobs are checked last because the check needs the projects and services already in their
    // lists. createJob makes the same three checks, so each job in the store names a project, a
    // service and a target that were there when it was added.
    const QString jobsFile = dir.filePath(QStringLiteral("buildjobs.xml"));
    for (const Record &job : std::as_const(m_jobs)) {
        const Record *service = findById(std::as_const(m_services), job.value(u"buildservice"));
        if (!findProject(job.value(u"project")) || !service ||
            !targetOf(*service, job.value(u"target"))) {
            error = jobsFile + QStringLiteral(": job %1 names a project, build service or target "
                                              "that the store does not have")
                                   .arg(job.id());
            return false;
        }
    }
    return true;
}

// Binds every path to its handler. The handlers run on this very object, so the store must stay
// alive and in place for as long as the router can call them.
void BuildStore::addRoutes(Router &api, const Account &account)
{
    // One row of the table below; guarded tells whether the handler is wrapped in the account's
    // credential check. The handlers themselves check no credentials, so a new write must set it
    // to true.
    struct Route
    {
        QByteArray method;
        QString pattern;
        Handler handler;
        bool guarded;
    };
    // Each {} in a pattern becomes one entry of args, in order: jobs/create/{}/{}/{} hands
    // createJob the project, the service and the target as args 0, 1 and 2. The handlers read
    // args.at(n) without checking the size, so a pattern and its handler must be changed together.
    const QList<Route> routes = {
        {"GET", QStringLiteral("buildservice/project/list"), &BuildStore::projects, false},
        {"GET", QStringLiteral("buildservice/project/get/{}"), &BuildStore::project, false},
        {"POST", QStringLiteral("buildservice/project/create"), &BuildStore::createProject, true},
        {"POST", QStringLiteral("buildservice/project/edit/{}"), &BuildStore::editProject, true},
        {"POST", QStringLiteral("buildservice/project/delete/{}"), &BuildStore::deleteProject,
         true},
        {"POST", QStringLiteral("buildservice/project/uploadsource/{}"), &BuildStore::uploadSource,
         true},
        {"GET", QStringLiteral("buildservice/buildservices/list"), &BuildStore::buildServices,
         false},
        {"GET", QStringLiteral("buildservice/buildservices/get/{}"), &BuildStore::buildService,
         false},
        {"GET", QStringLiteral("buildservice/jobs/list/{}"), &BuildStore::jobs, false},
        {"GET", QStringLiteral("buildservice/jobs/get/{}"), &BuildStore::job, false},
        {"GET", QStringLiteral("buildservice/jobs/getoutput/{}"), &BuildStore::jobOutput, false},
        {"POST", QStringLiteral("buildservice/jobs/create/{}/{}/{}"), &BuildStore::createJob, true},
        {"POST", QStringLiteral("buildservice/jobs/cancel/{}"), &BuildStore::cancelJob, true},
        {"GET", QStringLiteral("buildservice/publishing/getpublishingcapabilities"),
         &BuildStore::publishers, false},
        {"GET", QStringLiteral("buildservice/publishing/getpublisher/{}"), &BuildStore::publisher,
         false},
        {"POST", QStringLiteral("buildservice/publishing/savefields/{}"), &BuildStore::saveFields,
         true},
        {"POST", QStringLiteral("buildservice/publishing/publishtargetresult/{}/{}"),
         &BuildStore::publish, true},
        {"GET", QStringLiteral("buildservice/remoteaccounts/list"), &BuildStore::remoteAccounts,
         true},
        {"GET", QStringLiteral("buildservice/remoteaccounts/get/{}"), &BuildStore::remoteAccount,
         true},
        {"POST", QStringLiteral("buildservice/remoteaccounts/add"), &BuildStore::addRemoteAccount,
         true},
        {"POST", QStringLiteral("buildservice/remoteaccounts/edit/{}"),
         &BuildStore::editRemoteAccount, true},
        {"POST", QStringLiteral("buildservice/remoteaccounts/remove/{}"),
         &BuildStore::removeRemoteAccount, true},
    };
    for (const Route &route : routes) {
        // The call is moved into exactly one place, as only the chosen side of the condition below
        // is evaluated.
        Router::Handler call = routeHandler(this, route.handler);
        // Remote accounts hold passwords: they are the account's, like every write.
        api.add(route.method, route.pattern,
                route.guarded ? account.guard(std::move(call)) : std::move(call));
    }
}

// Projects need their own lookup because their id is in "projectid", not in the "id" that findById
// serves. The pointer leads into m_projects, so a caller can edit the project through it, but must
// not keep it past an append or a removal.
Record *BuildStore::findProject(const QString &id)
{
    for (Record &project : m_projects) {
        if (project.value(u"projectid") == id) {
            return &project;
        }
    }
    return nullptr;
}

// Counts one request for a running job and completes it at the second. jobs and job both call this
// and share the count, so a list followed by a get of the same job is enough to finish it. Jobs
// from the data file that are still running go the same way as created ones.
void BuildStore::advance(Record &job)
{
    // A finished or cancelled job is left as it is. A status that is missing or not a number reads
    // as 0 and so counts as not running.
    if (job.value(u"status").toInt() != Running) {
        return;
    }
    // The counter starts at 0 when the id is first seen. The first request makes it 1 and returns
    // here with the job still running; the second makes it 2 and goes on to complete the job.
    if (++m_asked[job.id()] < 2) {
        return;
    }
    job.setValue(QStringLiteral("status"), QString::number(Completed));
    job.setValue(QStringLiteral("progress"), QStringLiteral("1"));
    job.setValue(QStringLiteral("message"), QStringLiteral("Build finished"));
    // The line is added to the existing output, so a created job ends with both its "Queued on"
    // line and this one.
    job.setValue(QStringLiteral("output"),
                 job.value(u"output") + QStringLiteral("\n[100%] Build finished"));
}

// Works on a copy, so the stored job keeps its output for jobOutput, advance and cancelJob.
Record BuildStore::present(const Record &job)
{
    Record shown = job;
    shown.removeValue(u"output");
    return shown;
}

// --- projects -----------------------------------------------------------------------------

HttpResponse BuildStore::projects(const HttpRequest &request, const QStringList &)
{
    return listAnswer(m_projects, request, &identity);
}

HttpResponse BuildStore::project(const HttpRequest &, const QStringList &args)
{
    const Record *project = findProject(args.at(0));
    return project ? okAnswer({*project}) : notFound("project", args.at(0));
}

// Only the name is mandatory. Fields the form does not have are left out of the record rather than
// stored empty.
HttpResponse BuildStore::createProject(const HttpRequest &request, const QStringList &)
{
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    if (form.value(QStringLiteral("name")).isEmpty()) {
        return errorAnswer(Status::MissingField, QStringLiteral("name is mandatory"));
    }
    Record project;
    project.name = QStringLiteral("project");
    // The id is worked out from the projects already stored, before the new one joins them.
    const QString id = nextIdOf(m_projects, u"projectid");
    project.setValue(QStringLiteral("projectid"), id);
    for (const QString &field : projectFields) {
        if (form.has(field)) {
            project.setValue(field, form.value(field));
        }
    }
    m_projects.append(project);
    return createdAnswer(QStringLiteral("projectid"), id);
}

// Changes only the fields that the form has. What counts is whether a field was sent, not what it
// holds, so a field sent with an empty value overwrites the old one while a field left out keeps
// it.
HttpResponse BuildStore::editProject(const HttpRequest &request, const QStringList &args)
{
    // The project is looked up before the form is read, so an unknown id is answered as not found
    // whatever the body holds.
    Record *project = findProject(args.at(0));
    if (!project) {
        return notFound("project", args.at(0));
    }
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    for (const QString &field : projectFields) {
        if (form.has(field)) {
            project->setValue(field, form.value(field));
        }
    }
    return okAnswer();
}

// Takes everything filed under the project with it. Jobs must go too, or they would name a project
// that no longer exists, which load refuses in a data file.
HttpResponse BuildStore::deleteProject(const HttpRequest &, const QStringList &args)
{
    const QString id = args.at(0);
    // Checked first so that an unknown id is answered as not found instead of quietly removing
    // nothing.
    if (!findProject(id)) {
        return notFound("project", id);
    }
    m_projects.removeIf([&id](const Record &project) { return project.value(u"projectid") == id; });
    m_jobs.removeIf([&id](const Record &job) { return job.value(u"project") == id; });
    m_sources.remove(id);
    m_savedFields.remove(id);
    return okAnswer();
}

// Keeps only the name and size of the uploaded file, not its bytes. There is one entry per
// project, so a second upload replaces the first.
HttpResponse BuildStore::uploadSource(const HttpRequest &request, const QStringList &args)
{
    if (!findProject(args.at(0))) {
        return notFound("project", args.at(0));
    }
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    // The archive must come as a file part named "source"; without one nothing is stored.
    const Form::Part *source = form.file(QStringLiteral("source"));
    if (!source) {
        return errorAnswer(Status::MissingField, QStringLiteral("the file part source is missing"));
    }
    m_sources.insert(args.at(0), {source->fileName, source->data.size()});
    return okAnswer();
}

// --- build services and jobs -----------------------------------------------------------------

HttpResponse BuildStore::buildServices(const HttpRequest &request, const QStringList &)
{
    return listAnswer(m_services, request, &identity);
}

HttpResponse BuildStore::buildService(const HttpRequest &, const QStringList &args)
{
    const Record *service = findById(std::as_const(m_services), args.at(0));
    return service ? okAnswer({*service}) : notFound("build service", args.at(0));
}

// Reading has an effect here: each job of the project counts as asked for once, and a running one
// may complete. Jobs of other projects are not touched.
HttpResponse BuildStore::jobs(const HttpRequest &request, const QStringList &args)
{
    if (!findProject(args.at(0))) {
        return notFound("project", args.at(0));
    }
    QList<Record> ofProject;
    for (Record &job : m_jobs) {
        if (job.value(u"project") == args.at(0)) {
            // The job moves on before it is copied, so the second list a client reads already
            // shows it as completed.
            advance(job);
            ofProject.append(job);
        }
    }
    return listAnswer(ofProject, request, &present);
}

// Like jobs, counts as asking for the job, and advances it before showing it so that the answer
// carries the new status.
HttpResponse BuildStore::job(const HttpRequest &, const QStringList &args)
{
    Record *job = findById(m_jobs, args.at(0));
    if (!job) {
        return notFound("build job", args.at(0));
    }
    advance(*job);
    return okAnswer({present(*job)});
}

// Does not call advance: reading the output alone never completes a job. A client that wants to
// see the final line has to ask for the job itself, or for its project's jobs.
HttpResponse BuildStore::jobOutput(const HttpRequest &, const QStringList &args)
{
    const Record *job = findById(std::as_const(m_jobs), args.at(0));
    if (!job) {
        return notFound("build job", args.at(0));
    }
    return okAnswer({Record::leaf(QStringLiteral("output"), job->value(u"output"))});
}

// Checks the project, then the service, then the target within that service. An unknown project or
// service is not found, while a target the service lacks is an invalid value, as the service
// itself exists.
HttpResponse BuildStore::createJob(const HttpRequest &, const QStringList &args)
{
    const QString &projectId = args.at(0);
    const QString &serviceId = args.at(1);
    const QString &targetId = args.at(2);
    const Record *project = findProject(projectId);
    if (!project) {
        return notFound("project", projectId);
    }
    const Record *service = findById(std::as_const(m_services), serviceId);
    if (!service) {
        return notFound("build service", serviceId);
    }
    const Record *target = targetOf(*service, targetId);
    if (!target) {
        return errorAnswer(
            Status::InvalidValue,
            QStringLiteral("%1 does not build for \"%2\"").arg(service->value(u"name"), targetId));
    }
    Record job;
    job.name = QStringLiteral("buildjob");
    // Taken over all jobs and not only this project's, because a job is looked up by its id alone.
    const QString id = nextId(pointers(m_jobs));
    // A new job starts as running with progress 0 and is not counted as asked for, since the
    // answer holds only its id. The name is put together from the project's name and version and
    // the target's name; simplified() closes the gap an empty version leaves, so "Demo  for Linux"
    // becomes "Demo for Linux".
    job.children = {
        Record::leaf(QStringLiteral("id"), id),
        Record::leaf(QStringLiteral("project"), projectId),
        Record::leaf(QStringLiteral("buildservice"), serviceId),
        Record::leaf(QStringLiteral("target"), targetId),
        Record::leaf(
            QStringLiteral("name"),
            QStringLiteral("%1 %2 for %3")
                .arg(project->value(u"name"), project->value(u"version"), target->value(u"name"))
                .simplified()),
        Record::leaf(QStringLiteral("status"), QString::number(Running)),
        Record::leaf(QStringLiteral("progress"), QStringLiteral("0")),
        Record::leaf(QStringLiteral("url"), QString()),
        Record::leaf(QStringLiteral("message"), QStringLiteral("Queued")),
        Record::leaf(QStringLiteral("output"),
                     QStringLiteral("Queued on %1").arg(service->value(u"name"))),
    };
    m_jobs.append(job);
    return createdAnswer(QStringLiteral("buildjobid"), id);
}

// Looks at the job without advancing it, so cancelling does not count as asking for it.
HttpResponse BuildStore::cancelJob(const HttpRequest &, const QStringList &args)
{
    Record *job = findById(m_jobs, args.at(0));
    if (!job) {
        return notFound("build job", args.at(0));
    }
    // Without this check a completed job could be turned into a failed one and would no longer be
    // publishable.
    if (job->value(u"status").toInt() != Running) {
        return errorAnswer(Status::InvalidValue, QStringLiteral("only a running job can be "
                                                                "cancelled"));
    }
    // With this status advance leaves the job alone from now on, so later requests cannot complete
    // it.
    job->setValue(QStringLiteral("status"), QString::number(Failed));
    job->setValue(QStringLiteral("message"), QStringLiteral("Cancelled"));
    job->setValue(QStringLiteral("output"),
                  job->value(u"output") + QStringLiteral("\nCancelled by the user"));
    return okAnswer();
}

// --- publishing ---------------------------------------------------------------------------

HttpResponse BuildStore::publishers(const HttpRequest &request, const QStringList &)
{
    return listAnswer(m_publishers, request, &identity);
}

HttpResponse BuildStore::publisher(const HttpRequest &, const QStringList &args)
{
    const Record *publisher = findById(std::as_const(m_publishers), args.at(0));
    return publisher ? okAnswer({*publisher}) : notFound("publisher", args.at(0));
}

// Saves any number of fields in one request. A field saved again under the same name replaces the
// old type and value, and saved fields that the request does not name stay as they are.
HttpResponse BuildStore::saveFields(const HttpRequest &request, const QStringList &args)
{
    if (!findProject(args.at(0))) {
        return notFound("project", args.at(0));
    }
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    // Fields come indexed: fields[0][name], fields[0][fieldtype], fields[0][data], fields[1]...
    int saved = 0;
    // Indexes must start at 0 and have no gaps, as the first missing name ends the loop: with
    // fields[0], fields[1] and fields[3], the last one is not read.
    for (int i = 0;; ++i) {
        const QString prefix = QStringLiteral("fields[%1]").arg(i);
        if (!form.has(prefix + QStringLiteral("[name]"))) {
            break;
        }
        const QString name = form.value(prefix + QStringLiteral("[name]"));
        if (name.isEmpty()) {
            return errorAnswer(Status::MissingField,
                               QStringLiteral("%1[name] must name the field").arg(prefix));
        }
        m_savedFields[args.at(0)].insert(name, {form.value(prefix + QStringLiteral("[fieldtype]")),
                                                form.value(prefix + QStringLiteral("[data]"))});
        ++saved;
    }
    // Reached with 0 only if fields[0][name] is not in the form, as an empty name has already been
    // answered above.
    if (saved == 0) {
        return errorAnswer(Status::MissingField, QStringLiteral("fields[0][name] is mandatory"));
    }
    return okAnswer();
}

// Checks the job, then the publisher, then that the job is completed, and changes nothing in the
// store.
HttpResponse BuildStore::publish(const HttpRequest &, const QStringList &args)
{
    const Record *job = findById(std::as_const(m_jobs), args.at(0));
    if (!job) {
        return notFound("build job", args.at(0));
    }
    if (!findById(std::as_const(m_publishers), args.at(1))) {
        return notFound("publisher", args.at(1));
    }
    // publish does not advance the job. A running job is refused here however often it is tried,
    // until reads through jobs or job have completed it; a cancelled one stays refused.
    if (job->value(u"status").toInt() != Completed) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("job %1 has no result to publish").arg(job->id()));
    }
    return okAnswer();
}

// --- remote accounts ----------------------------------------------------------------------

HttpResponse BuildStore::remoteAccounts(const HttpRequest &request, const QStringList &)
{
    return listAnswer(m_accounts, request, &identity);
}

HttpResponse BuildStore::remoteAccount(const HttpRequest &, const QStringList &args)
{
    const Record *account = findById(std::as_const(m_accounts), args.at(0));
    return account ? okAnswer({*account}) : notFound("remote account", args.at(0));
}

// Unlike createProject, stores all the account fields, whether the form has them or not, so
// "type", "data" and "password" are elements of every account added here.
HttpResponse BuildStore::addRemoteAccount(const HttpRequest &request, const QStringList &)
{
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    if (form.value(QStringLiteral("typeid")).isEmpty() ||
        form.value(QStringLiteral("login")).isEmpty()) {
        return errorAnswer(Status::MissingField, QStringLiteral("typeid and login are mandatory"));
    }
    Record account;
    account.name = QStringLiteral("remoteaccount");
    const QString id = nextId(pointers(m_accounts));
    account.setValue(QStringLiteral("id"), id);
    for (const QString &field : accountFields) {
        account.setValue(field, form.value(field));
    }
    m_accounts.append(account);
    return okAnswer({Record::leaf(QStringLiteral("id"), id)});
}

// Follows editProject: the account must exist before the form is read, and only the fields that
// were sent are changed.
HttpResponse BuildStore::editRemoteAccount(const HttpRequest &request, const QStringList &args)
{
    Record *account = findById(m_accounts, args.at(0));
    if (!account) {
        return notFound("remote account", args.at(0));
    }
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    for (const QString &field : accountFields) {
        if (form.has(field)) {
            account->setValue(field, form.value(field));
        }
    }
    return okAnswer();
}

// Nothing else in the store refers to a remote account, so there is no other data to clean up as
// there is in deleteProject.
HttpResponse BuildStore::removeRemoteAccount(const HttpRequest &, const QStringList &args)
{
    const QString id = args.at(0);
    if (!findById(std::as_const(m_accounts), id)) {
        return notFound("remote account", id);
    }
    m_accounts.removeIf([&id](const Record &account) { return account.id() == id; });
    return okAnswer();
}

} // namespace SorvaneDemo
