#include "provider.h"
#include "provider_p.h"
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

bool isLowerAlnum(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }

// Where the path of the text starts, when QUrl's text of the URL read from it (tolerant mode)
// is certain to be the text itself: "http" or "https", a lowercase host name of letters, digits
// and inner hyphens and dots (no IDN prefix), an optional port without leading zeros, a path of
// unreserved characters and slashes without dot segments, no query or fragment. -1 otherwise;
// the URL is then serialised again.
qsizetype plainUrlPathStart(QStringView text)
{
    qsizetype at = 0;
    if (text.startsWith(u"http://")) {
        at = 7;
    } else if (text.startsWith(u"https://")) {
        at = 8;
    } else {
        return -1;
    }
    const qsizetype hostStart = at;
    bool labelStart = true;
    bool lastLabelIsNumber = true;
    for (; at < text.size() && text[at] != u':' && text[at] != u'/'; ++at) {
        const QChar c = text[at];
        if (c == u'.') {
            if (labelStart) {
                return -1;
            }
            labelStart = true;
            continue;
        }
        if (!isLowerAlnum(c) && !(c == u'-' && !labelStart)) {
            return -1;
        }
        if (labelStart) {
            lastLabelIsNumber = true;
        }
        lastLabelIsNumber = lastLabelIsNumber && c.isDigit();
        labelStart = false;
    }
    // A host that ends in a number could be read as an IPv4 address in one of its short forms.
    if (labelStart || lastLabelIsNumber || text.mid(hostStart, at - hostStart).contains(u"xn--")) {
        return -1;
    }
    if (at < text.size() && text[at] == u':') {
        const qsizetype portStart = ++at;
        for (; at < text.size() && text[at] != u'/'; ++at) {
            if (!text[at].isDigit()) {
                return -1;
            }
        }
        const QStringView port = text.mid(portStart, at - portStart);
        if (port.isEmpty() || port.size() > 5 || port.startsWith(u'0') || port.toInt() > 65535) {
            return -1;
        }
    }
    const qsizetype pathStart = at;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c == u'/') {
            if (at + 1 < text.size() && text[at + 1] == u'.') {
                return -1;
            }
        } else if (!isLowerAlnum(c) && !(c >= u'A' && c <= u'Z') && c != u'-' && c != u'.' &&
                   c != u'_' && c != u'~') {
            return -1;
        }
    }
    return pathStart;
}

// The values of one "provider" element, read into the provider's own private object; every
// entry starts from nothing.
struct Entry
{
    QExplicitlySharedDataPointer<ProviderPrivate> d{new ProviderPrivate};
    QString locationText;
    QUrl location;

    void read(QXmlStreamReader &xml, QStringView element)
    {
        if (element == u"location") {
            locationText = Internal::readCompactText(xml);
            location = QUrl(locationText, QUrl::TolerantMode);
        } else if (element == u"name") {
            d->name = Internal::readCompactText(xml);
        } else if (element == u"icon") {
            d->icon = Xml::readUrl(xml);
        } else if (element == u"register") {
            d->registerUrl = Internal::readCompactText(xml);
        } else if (const auto service = std::find(Services.begin(), Services.end(), element);
                   service != Services.end()) {
            // A service element without the attribute clears the version: the provider does not
            // offer that service.
            *versions[std::distance(Services.begin(), service)] =
                xml.attributes().value(QLatin1String("ocsversion")).toString();
        }
    }

    Provider provider(PlatformDependent *platform)
    {
        const qsizetype pathStart = location.isValid() ? plainUrlPathStart(locationText) : -1;
        if (pathStart >= 0) {
            d->setBaseUrl(location, locationText, pathStart);
        } else {
            d->setBaseUrl(location);
        }
        d->attach(platform);
        return ProviderPrivate::wrap(d.data());
    }

private:
    // In the order of Services.
    const std::array<QString *, Services.size()> versions = {
        &d->personVersion,        &d->friendVersion,  &d->messageVersion, &d->achievementVersion,
        &d->activityVersion,      &d->contentVersion, &d->fanVersion,     &d->forumVersion,
        &d->knowledgebaseVersion, &d->eventVersion,   &d->commentVersion};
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
