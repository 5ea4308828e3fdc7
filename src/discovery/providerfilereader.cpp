#include "provider.h"
#include "providerfilereader_p.h"
#include "recordreader_p.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace Sorvane {

namespace {

// The service elements, in the order in which the Provider constructor takes their versions.
constexpr std::array<QStringView, 11> Services = {
    u"person", u"friend", u"message",       u"achievement", u"activity", u"content",
    u"fan",    u"forum",  u"knowledgebase", u"event",       u"comment"};

// The values of one "provider" element; every entry starts from nothing.
struct Entry
{
    QUrl location;
    QString name;
    QUrl icon;
    std::array<QString, Services.size()> versions;
    QString registerUrl;

    void read(QXmlStreamReader &xml, QStringView element)
    {
        if (element == u"location") {
            location = Xml::readUrl(xml);
        } else if (element == u"name") {
            name = Internal::readCompactText(xml);
        } else if (element == u"icon") {
            icon = Xml::readUrl(xml);
        } else if (element == u"register") {
            registerUrl = Internal::readCompactText(xml);
        } else if (const auto service = std::find(Services.begin(), Services.end(), element);
                   service != Services.end()) {
            // A service element without the attribute clears the version: the provider does not
            // offer that service.
            versions[std::distance(Services.begin(), service)] =
                xml.attributes().value(QLatin1String("ocsversion")).toString();
        }
    }

    Provider provider(PlatformDependent *platform) const
    {
        return Provider(platform, location, name, icon, versions[0], versions[1], versions[2],
                        versions[3], versions[4], versions[5], versions[6], versions[7],
                        versions[8], versions[9], versions[10], registerUrl);
    }
};

} // namespace

void readProviderFile(QXmlStreamReader &xml, PlatformDependent *platform,
                      const std::function<void(const Provider &)> &onProvider)
{
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"provider") {
            continue;
        }
        Entry entry;
        Xml::readRecord(xml, u"provider", [&](QStringView element) { entry.read(xml, element); });
        if (!entry.location.isEmpty()) {
            onProvider(entry.provider(platform));
        }
    }
}

} // namespace Sorvane
