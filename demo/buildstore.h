#ifndef SORVANE_DEMO_BUILDSTORE_H
#define SORVANE_DEMO_BUILDSTORE_H

#include "record.h"
#include "router.h"

#include <QHash>
#include <QMap>

namespace SorvaneDemo {

class Account;

/// The build service: the projects of projects.xml, the build services of buildservices.xml
/// with their targets, the build jobs of buildjobs.xml with their output, the publishers of
/// publishers.xml and the remote accounts of remoteaccounts.xml. A running job is done the
/// second time a client asks for it, so that a client sees a build move on. Reads of projects,
/// services, jobs and publishers are open; remote accounts and every write are the account's.
class BuildStore
{
public:
    bool load(const QString &dataDir, QString &error);
    void addRoutes(Router &api, const Account &account);

private:
    using Handler = HttpResponse (BuildStore::*)(const HttpRequest &, const QStringList &);

    HttpResponse projects(const HttpRequest &request, const QStringList &);
    HttpResponse project(const HttpRequest &, const QStringList &args);
    HttpResponse createProject(const HttpRequest &request, const QStringList &);
    HttpResponse editProject(const HttpRequest &request, const QStringList &args);
    HttpResponse deleteProject(const HttpRequest &, const QStringList &args);
    HttpResponse uploadSource(const HttpRequest &request, const QStringList &args);
    HttpResponse buildServices(const HttpRequest &request, const QStringList &);
    HttpResponse buildService(const HttpRequest &, const QStringList &args);
    HttpResponse jobs(const HttpRequest &request, const QStringList &args);
    HttpResponse job(const HttpRequest &, const QStringList &args);
    HttpResponse jobOutput(const HttpRequest &, const QStringList &args);
    HttpResponse createJob(const HttpRequest &, const QStringList &args);
    HttpResponse cancelJob(const HttpRequest &, const QStringList &args);
    HttpResponse publishers(const HttpRequest &request, const QStringList &);
    HttpResponse publisher(const HttpRequest &, const QStringList &args);
    HttpResponse saveFields(const HttpRequest &request, const QStringList &args);
    HttpResponse publish(const HttpRequest &, const QStringList &args);
    HttpResponse remoteAccounts(const HttpRequest &request, const QStringList &);
    HttpResponse remoteAccount(const HttpRequest &, const QStringList &args);
    HttpResponse addRemoteAccount(const HttpRequest &request, const QStringList &);
    HttpResponse editRemoteAccount(const HttpRequest &request, const QStringList &args);
    HttpResponse removeRemoteAccount(const HttpRequest &, const QStringList &args);

    Record *findProject(const QString &id);
    /// A running job that a client asks for the second time is done.
    void advance(Record &job);
    /// The job as clients see it: without its output.
    static Record present(const Record &job);

    QList<Record> m_projects;
    QList<Record> m_services;
    QList<Record> m_jobs;
    QList<Record> m_publishers;
    QList<Record> m_accounts;
    QHash<QString, int> m_asked; ///< by job id: how often a running job was asked for
    /// Uploaded source archives by project id: file name and size.
    QHash<QString, std::pair<QString, qsizetype>> m_sources;
    /// Saved publisher fields by project id, then by field name: type and value.
    QHash<QString, QMap<QString, std::pair<QString, QString>>> m_savedFields;
};

} // namespace SorvaneDemo

#endif
