/*
 * Turns the "data" element of an answer into a Config. parseXml() passes the reader and the
 * record's private data to Xml::readFields() with a table that ties element names to members; ssl
 * takes a hook, since its text must become a bool. An answer without a version gives a Config
 * whose isValid() is false.
 */
#include "config.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class ConfigPrivate : public QSharedData
{
public:
    QString version;
    QString website;
    QString host;
    QString contact;
    bool ssl = false;

    SORVANE_RECORD_FIELDS(version, website, host, contact, ssl)
};

SORVANE_DEFINE_RECORD(Config)
SORVANE_RECORD_FIELD(Config, QString, version, setVersion)
SORVANE_RECORD_FIELD(Config, QString, website, setWebsite)
SORVANE_RECORD_FIELD(Config, QString, host, setHost)
SORVANE_RECORD_FIELD(Config, QString, contact, setContact)
SORVANE_RECORD_FIELD(Config, bool, ssl, setSsl)

bool Config::isValid() const { return !d->version.isEmpty(); }

QStringList Config::Parser::xmlElement() const { return {QStringLiteral("data")}; }

namespace {
// The OCS boolean is the lower-case word; nothing else counts as true.
void readSsl(const Xml::Element &element, ConfigPrivate &config)
{
    // Assigns in both cases: "true" gives true, while "1" or "TRUE" gives false.
    config.ssl = element.text() == u"true";
}
} // namespace

Config Config::Parser::parseXml(QXmlStreamReader &xml)
{
    static const Xml::FieldTable<ConfigPrivate> fields = {
        Xml::field<&ConfigPrivate::version>("version"),
        Xml::field<&ConfigPrivate::website>("website"),
        Xml::field<&ConfigPrivate::host>("host"),
        Xml::field<&ConfigPrivate::contact>("contact"),
        Xml::textHook<ConfigPrivate>("ssl", &readSsl),
    };
    Config config;
    // The element name here must stay the same as the one xmlElement() returns.
    Xml::readFields(xml, u"data", *config.d, fields);
    return config;
}

} // namespace Sorvane
