#ifndef SORVANE_PROJECT_H
#define SORVANE_PROJECT_H

#include "parser.h"
#include "sorvane_global.h"

#include <QList>
#include <QMap>
#include <QString>

namespace Sorvane {

class ProjectPrivate;

/// A project that the user keeps on the provider's build service: the software, its version,
/// license and description, its developers and its package specification.
class SORVANE_EXPORT Project
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString version READ version WRITE setVersion)
    Q_PROPERTY(QString license READ license WRITE setLicense)
    Q_PROPERTY(QString url READ url WRITE setUrl)
    Q_PROPERTY(QString summary READ summary WRITE setSummary)
    Q_PROPERTY(QString description READ description WRITE setDescription)
    Q_PROPERTY(QStringList developers READ developers WRITE setDevelopers)
    Q_PROPERTY(QString requirements READ requirements WRITE setRequirements)
    Q_PROPERTY(QString specFile READ specFile WRITE setSpecFile)
    Q_PROPERTY(QMap<QString, QString> extendedAttributes READ extendedAttributes)
    SORVANE_DECLARE_RECORD(Project)

public:
    /// Reads "project" elements, and "user" elements that carry a project.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Project>
    {
    public:
        QStringList xmlElement() const override;
        Project parseXml(QXmlStreamReader &xml) override;
    };

    /// The provider's id of the project ("projectid"); edits and deletes address the project by it.
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The project's name.
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
    /// The version of the software.
    ///@{
    QString version() const;
    void setVersion(const QString &version);
    ///@}
    /// The license of the software, as text.
    ///@{
    QString license() const;
    void setLicense(const QString &license);
    ///@}
    /// The home page, as the server wrote it.
    ///@{
    QString url() const;
    void setUrl(const QString &url);
    ///@}
    /// A one-line summary.
    ///@{
    QString summary() const;
    void setSummary(const QString &summary);
    ///@}
    /// The longer description.
    ///@{
    QString description() const;
    void setDescription(const QString &description);
    ///@}
    /// One entry per developer; the protocol writes them one per line.
    ///@{
    QList<QString> developers() const;
    void setDevelopers(const QList<QString> &developers);
    ///@}
    /// The build requirements, as sent with writes and read from an answer.
    ///@{
    QString requirements() const;
    void setRequirements(const QString &requirements);
    ///@}
    /// The package specification file. A null text is not sent; an empty one is.
    ///@{
    QString specFile() const;
    void setSpecFile(const QString &specFile);
    ///@}

    /// Inserts or replaces an attribute of the project's own; these are never sent or read.
    void addExtendedAttribute(const QString &key, const QString &value);
    /// The attribute's value, or an empty string when the project has none of that key.
    QString extendedAttribute(const QString &key) const;
    /// Every attribute of the project's own, in key order.
    QMap<QString, QString> extendedAttributes() const;

    /// True when the project has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Project)
Q_DECLARE_METATYPE(Sorvane::Project)

#endif
