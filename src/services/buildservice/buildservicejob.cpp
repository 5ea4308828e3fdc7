/*
 * Holds the state of one build job in a private record and fills it from the server's XML through
 * a single field table. The status is stored as the bare number, and the three state queries
 * compare it with the enum when asked. Nothing else is derived, so setting the status changes
 * their answers at once.
 */
#include "buildservicejob.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

namespace {
enum JobStatus { Running = 1, Completed = 2, Failed = 3 };
} // namespace

class BuildServiceJobPrivate : public QSharedData
{
public:
    QString id;
    QString name;
    // A plain int rather than a JobStatus, so that a number outside the enum is kept: with 4, all
    // three state queries are false and status() still gives 4.
    int status = 0;
    double progress = 0.0;
    QString projectId;
    QString target;
    QString buildServiceId;
    QString url;
    QString message;

    SORVANE_RECORD_FIELDS(id, name, status, progress, projectId, target, buildServiceId, url,
                          message)
};

SORVANE_DEFINE_RECORD(BuildServiceJob)
SORVANE_RECORD_FIELD(BuildServiceJob, QString, id, setId)
SORVANE_RECORD_FIELD(BuildServiceJob, QString, name, setName)
SORVANE_RECORD_FIELD(BuildServiceJob, double, progress, setProgress)
SORVANE_RECORD_FIELD(BuildServiceJob, QString, projectId, setProjectId)
SORVANE_RECORD_FIELD(BuildServiceJob, QString, target, setTarget)
SORVANE_RECORD_FIELD(BuildServiceJob, QString, buildServiceId, setBuildServiceId)
SORVANE_RECORD_FIELD(BuildServiceJob, QString, url, setUrl)
SORVANE_RECORD_FIELD(BuildServiceJob, QString, message, setMessage)
SORVANE_RECORD_FIELD(BuildServiceJob, int, status, setStatus)

bool BuildServiceJob::isRunning() const { return d->status == Running; }
bool BuildServiceJob::isCompleted() const { return d->status == Completed; }
bool BuildServiceJob::isFailed() const { return d->status == Failed; }

bool BuildServiceJob::isValid() const { return !d->id.isEmpty(); }

QStringList BuildServiceJob::Parser::xmlElement() const
{
    return {QStringLiteral("buildjob"), QStringLiteral("user")};
}

BuildServiceJob BuildServiceJob::Parser::parseXml(QXmlStreamReader &xml)
{
    // Two element names differ from their members: "project" fills projectId and "buildservice"
    // fills buildServiceId. Both are ids as text, and createBuildServiceJob() needs them for its
    // path.
    static const Xml::FieldTable<BuildServiceJobPrivate> fields = {
        Xml::field<&BuildServiceJobPrivate::id>("id"),
        Xml::field<&BuildServiceJobPrivate::projectId>("project"),
        Xml::field<&BuildServiceJobPrivate::buildServiceId>("buildservice"),
        Xml::field<&BuildServiceJobPrivate::target>("target"),
        Xml::field<&BuildServiceJobPrivate::name>("name"),
        Xml::field<&BuildServiceJobPrivate::status>("status"),
        Xml::field<&BuildServiceJobPrivate::progress, Xml::Conversion::Float>("progress"),
        Xml::field<&BuildServiceJobPrivate::message>("message"),
        Xml::field<&BuildServiceJobPrivate::url>("url"),
    };
    BuildServiceJob job;
    // The element the record came in ("buildjob" or "user") ends it.
    const QString element = xml.name().toString();
    Xml::readFields(xml, element, *job.d, fields);
    return job;
}

} // namespace Sorvane
