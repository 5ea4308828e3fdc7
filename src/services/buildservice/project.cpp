#include "project.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class ProjectPrivate : public QSharedData
{
public:
    QString id;
    QString name;
    QString version;
    QString license;
    QString url;
    QString summary;
    QString description;
    QList<QString> developers;
    QString requirements;
    QString specFile;
    QMap<QString, QString> extendedAttributes;

    SORVANE_RECORD_FIELDS(id, name, version, license, url, summary, description, developers,
                          requirements, specFile, extendedAttributes)
};

SORVANE_DEFINE_RECORD(Project)
SORVANE_RECORD_FIELD(Project, QString, id, setId)
SORVANE_RECORD_FIELD(Project, QString, name, setName)
SORVANE_RECORD_FIELD(Project, QString, version, setVersion)
SORVANE_RECORD_FIELD(Project, QString, license, setLicense)
SORVANE_RECORD_FIELD(Project, QString, url, setUrl)
SORVANE_RECORD_FIELD(Project, QString, summary, setSummary)
SORVANE_RECORD_FIELD(Project, QString, description, setDescription)
SORVANE_RECORD_FIELD(Project, QList<QString>, developers, setDevelopers)
SORVANE_RECORD_FIELD(Project, QString, requirements, setRequirements)
SORVANE_RECORD_FIELD(Project, QString, specFile, setSpecFile)

void Project::addExtendedAttribute(const QString &key, const QString &value)
{
    d->extendedAttributes.insert(key, value);
}

QString Project::extendedAttribute(const QString &key) const
{
    return d->extendedAttributes.value(key);
}

QMap<QString, QString> Project::extendedAttributes() const { return d->extendedAttributes; }

bool Project::isValid() const { return !d->id.isEmpty(); }

QStringList Project::Parser::xmlElement() const
{
    return {QStringLiteral("project"), QStringLiteral("user")};
}

namespace {

// The protocol writes one developer per line; empty lines are entries too.
void readDevelopers(const Xml::Element &element, ProjectPrivate &project)
{
    project.developers = element.string().split(QLatin1Char('\n'));
}

// No field holds what a project list inside a project would carry; the whole element is passed
// over, so that neither its children nor its text can change the project's own fields.
void skipElement(QXmlStreamReader &xml, ProjectPrivate &) { Xml::skipElement(xml); }

} // namespace

Project Project::Parser::parseXml(QXmlStreamReader &xml)
{
    static const Xml::FieldTable<ProjectPrivate> fields = {
        Xml::field<&ProjectPrivate::id>("projectid"),
        Xml::field<&ProjectPrivate::name>("name"),
        Xml::field<&ProjectPrivate::version>("version"),
        Xml::field<&ProjectPrivate::license>("license"),
        Xml::field<&ProjectPrivate::url>("url"),
        Xml::field<&ProjectPrivate::summary>("summary"),
        Xml::field<&ProjectPrivate::description>("description"),
        Xml::field<&ProjectPrivate::specFile>("specfile"),
        Xml::field<&ProjectPrivate::requirements>("requirements"),
        Xml::textHook<ProjectPrivate>("developers", &readDevelopers),
        Xml::hook<ProjectPrivate>("projectlist", &skipElement),
    };
    Project project;
    // The element the record came in ("project" or "user") ends it.
    const QString element = xml.name().toString();
    Xml::readFields(xml, element, *project.d, fields);
    return project;
}

} // namespace Sorvane
