/*
 * Holds a build service's id, name, registration address and targets in a private record, and
 * fills that record from the server's XML. The parser hands the children of the element it stands
 * on to a field table, which stores the plain texts. The "supportedtargets" child goes to a hook
 * instead, which appends each target it meets to the same record.
 */
#include "buildservice.h"
#include "record_p.h"
#include "recordreader_p.h"
#include "target.h"

namespace Sorvane {

class BuildServicePrivate : public QSharedData
{
public:
    QString id;
    QString name;
    QString url;
    QList<Target> targets;

    SORVANE_RECORD_FIELDS(id, name, url, targets)
};

SORVANE_DEFINE_RECORD(BuildService)
SORVANE_REGISTER_RECORD_TYPE(Target)
SORVANE_RECORD_FIELD(BuildService, QString, id, setId)
SORVANE_RECORD_FIELD(BuildService, QString, name, setName)
SORVANE_RECORD_FIELD(BuildService, QString, url, setUrl)

QList<Target> BuildService::targets() const { return d->targets; }
void BuildService::addTarget(const Target &target) { d->targets.append(target); }

// The id alone decides: a record that has a name and targets but whose XML carried no "id" stays
// invalid.
bool BuildService::isValid() const { return !d->id.isEmpty(); }

QStringList BuildService::Parser::xmlElement() const
{
    return {QStringLiteral("buildservice"), QStringLiteral("user")};
}

namespace {

// One "target" with "id" and "name" children; other children are passed over.
Target readTarget(QXmlStreamReader &xml)
{
    static const Xml::FieldTable<Target> fields = {
        Xml::field<&Target::id>("id"),
        Xml::field<&Target::name>("name"),
    };
    Target target;
    Xml::readFields(xml, u"target", target, fields);
    return target;
}

// Every "target" directly or deeper inside "supportedtargets", in document order.
void readTargets(QXmlStreamReader &xml, BuildServicePrivate &service)
{
    Xml::readRecord(xml, u"supportedtargets", [&](QStringView name) {
        if (name == u"target") {
            service.targets.append(readTarget(xml));
        }
    });
}

} // namespace

BuildService BuildService::Parser::parseXml(QXmlStreamReader &xml)
{
    // The table is built on the first call and reused after that. Its keys are the XML names, so
    // the member url is filled from "registrationurl".
    static const Xml::FieldTable<BuildServicePrivate> fields = {
        Xml::field<&BuildServicePrivate::id>("id"),
        Xml::field<&BuildServicePrivate::name>("name"),
        Xml::field<&BuildServicePrivate::url>("registrationurl"),
        Xml::hook<BuildServicePrivate>("supportedtargets", &readTargets),
    };
    BuildService service;
    // The element the record came in ("buildservice" or "user") ends it.
    const QString element = xml.name().toString();
    Xml::readFields(xml, element, *service.d, fields);
    return service;
}

} // namespace Sorvane
