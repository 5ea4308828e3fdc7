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

QString Config::version() const { return d->version; }
void Config::setVersion(const QString &version) { d->version = version; }
QString Config::website() const { return d->website; }
void Config::setWebsite(const QString &website) { d->website = website; }
QString Config::host() const { return d->host; }
void Config::setHost(const QString &host) { d->host = host; }
QString Config::contact() const { return d->contact; }
void Config::setContact(const QString &contact) { d->contact = contact; }
bool Config::ssl() const { return d->ssl; }
void Config::setSsl(bool ssl) { d->ssl = ssl; }
bool Config::isValid() const { return !d->version.isEmpty(); }

QStringList Config::Parser::xmlElement() const { return {QStringLiteral("data")}; }

Config Config::Parser::parseXml(QXmlStreamReader &xml)
{
    Config config;
    Xml::readRecord(xml, u"data", [&](QStringView name) {
        if (name == u"version") {
            config.setVersion(xml.readElementText());
        } else if (name == u"website") {
            config.setWebsite(xml.readElementText());
        } else if (name == u"host") {
            config.setHost(xml.readElementText());
        } else if (name == u"contact") {
            config.setContact(xml.readElementText());
        } else if (name == u"ssl") {
            // The OCS boolean is the lower-case word; nothing else counts as true.
            config.setSsl(xml.readElementText() == u"true");
        }
    });
    return config;
}

} // namespace Sorvane
