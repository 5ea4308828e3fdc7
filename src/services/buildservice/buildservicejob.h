#ifndef SORVANE_BUILDSERVICEJOB_H
#define SORVANE_BUILDSERVICEJOB_H

#include "parser.h"
#include "sorvane_global.h"

#include <QString>

namespace Sorvane {

class BuildServiceJobPrivate;

/// One build of one project by one build service for one target, with its state and progress.
class SORVANE_EXPORT BuildServiceJob
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(bool running READ isRunning)
    Q_PROPERTY(bool completed READ isCompleted)
    Q_PROPERTY(bool failed READ isFailed)
    Q_PROPERTY(int status READ status WRITE setStatus)
    Q_PROPERTY(double progress READ progress WRITE setProgress)
    Q_PROPERTY(QString projectId READ projectId WRITE setProjectId)
    Q_PROPERTY(QString target READ target WRITE setTarget)
    Q_PROPERTY(QString buildServiceId READ buildServiceId WRITE setBuildServiceId)
    Q_PROPERTY(QString url READ url WRITE setUrl)
    Q_PROPERTY(QString message READ message WRITE setMessage)
    SORVANE_DECLARE_RECORD(BuildServiceJob)

public:
    /// Reads "buildjob" elements, and "user" elements that carry one.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<BuildServiceJob>
    {
    public:
        QStringList xmlElement() const override;
        BuildServiceJob parseXml(QXmlStreamReader &xml) override;
    };

    /// The provider's id of the build job ("id"), used to follow or cancel it.
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The job's name.
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
    /// The state as the protocol numbers it: 1 running, 2 completed, 3 failed; 0 (and any other
    /// number) is none of them. A provider may number further states (queued, cancelled, ...):
    /// status() gives the number as it came.
    ///@{
    int status() const;
    void setStatus(int status);
    ///@}
    /// Status 1: the build is under way.
    bool isRunning() const;
    /// Status 2: the build ended and its result can be published.
    bool isCompleted() const;
    /// Status 3: the build ended without a result; requestBuildServiceJobOutput() says why.
    bool isFailed() const;
    /// The progress as the provider reports it; the protocol sends single precision.
    ///@{
    double progress() const;
    void setProgress(double progress);
    ///@}
    /// The id of the project built.
    ///@{
    QString projectId() const;
    void setProjectId(const QString &projectId);
    ///@}
    /// The id of the target built for.
    ///@{
    QString target() const;
    void setTarget(const QString &target);
    ///@}
    /// The id of the build service that runs the job.
    ///@{
    QString buildServiceId() const;
    void setBuildServiceId(const QString &buildServiceId);
    ///@}
    /// An address of the job as the provider gives it, as text: often where its log or result is.
    ///@{
    QString url() const;
    void setUrl(const QString &url);
    ///@}
    /// What the provider says about the job.
    ///@{
    QString message() const;
    void setMessage(const QString &message);
    ///@}

    /// True when the job has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::BuildServiceJob)
Q_DECLARE_METATYPE(Sorvane::BuildServiceJob)

#endif
