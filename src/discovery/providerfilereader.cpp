#include "fastreader_p.h"
#include "provider.h"
#include "provider_p.h"
#include "providerfilereader_p.h"
#include "recordreader_p.h"

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

namespace Sorvane {

namespace {

// The service elements: first those whose versions the Provider constructor takes, in its
// order, then the services a provider file names beyond them.
constexpr std::array<QStringView, 14> Services = {
    u"person",  u"friend",       u"message", u"achievement",   u"activity",
    u"content", u"fan",          u"forum",   u"knowledgebase", u"event",
    u"comment", u"buildservice", u"config",  u"privatedata"};

bool isLowerAlnum(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }

// Where the parts of a plain URL's text stand: the host from hostStart to hostEnd, then the
// port if any, then the path from pathStart to the end.
struct PlainUrlParts
{
    qsizetype hostStart = 0;
    qsizetype hostEnd = 0;
    /// -1 for a text that is not plain.
    qsizetype pathStart = -1;
    int port = -1;

    bool isPlain() const { return pathStart >= 0; }
};

// The parts of the text, when QUrl's text of the URL read from it (tolerant mode) is certain to
// be the text itself: "http" or "https", a lowercase host name of letters, digits and inner
// hyphens and dots (no IDN prefix), an optional port without leading zeros, a path of unreserved
// characters and slashes without dot segments, no query or fragment. Not plain otherwise; the URL
// is then serialised again.
PlainUrlParts plainUrlParts(QStringView text)
{
    const PlainUrlParts notPlain;
    qsizetype at = 0;
    if (text.startsWith(u"http://")) {
        at = 7;
    } else if (text.startsWith(u"https://")) {
        at = 8;
    } else {
        return notPlain;
    }
    PlainUrlParts parts;
    parts.hostStart = at;
    bool labelStart = true;
    bool lastLabelIsNumber = true;
    for (; at < text.size() && text[at] != u':' && text[at] != u'/'; ++at) {
        const QChar c = text[at];
        if (c == u'.') {
            if (labelStart) {
                return notPlain;
            }
            labelStart = true;
            continue;
        }
        if (!isLowerAlnum(c) && !(c == u'-' && !labelStart)) {
            return notPlain;
        }
        // "xn--" anywhere in the host: an IDN label, which QUrl may write differently.
        if (c == u'-' && at - parts.hostStart >= 3 && text[at - 1] == u'-' &&
            text[at - 2] == u'n' && text[at - 3] == u'x') {
            return notPlain;
        }
        if (labelStart) {
            lastLabelIsNumber = true;
        }
        lastLabelIsNumber = lastLabelIsNumber && c.isDigit();
        labelStart = false;
    }
    // A host that ends in a number could be read as an IPv4 address in one of its short forms.
    if (labelStart || lastLabelIsNumber) {
        return notPlain;
    }
    parts.hostEnd = at;
    if (at < text.size() && text[at] == u':') {
        const qsizetype portStart = ++at;
        for (; at < text.size() && text[at] != u'/'; ++at) {
            if (!text[at].isDigit()) {
                return notPlain;
            }
        }
        const QStringView port = text.mid(portStart, at - portStart);
        if (port.isEmpty() || port.size() > 5 || port.startsWith(u'0')) {
            return notPlain;
        }
        parts.port = port.toInt();
        if (parts.port > 65535) {
            return notPlain;
        }
    }
    const qsizetype pathStart = at;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c == u'/') {
            if (at + 1 < text.size() && text[at + 1] == u'.') {
                return notPlain;
            }
        } else if (!isLowerAlnum(c) && !(c >= u'A' && c <= u'Z') && c != u'-' && c != u'.' &&
                   c != u'_' && c != u'~') {
            return notPlain;
        }
    }
    parts.pathStart = pathStart;
    return parts;
}

// The last plain location read in a file: its URL and the text of its path.
struct PreviousUrl
{
    QUrl url;
    QString path;
};

// The URL of a plain text, built from its parts: equal to the tolerant parse of the text, part
// for part, at a fraction of its cost. The entries of one file mostly share the scheme and path
// of `previous`, the last such URL read, and then share its strings too; `previous` becomes this
// URL.
QUrl plainUrl(QStringView text, const PlainUrlParts &parts, PreviousUrl &previous)
{
    static const QString Http = QStringLiteral("http");
    static const QString Https = QStringLiteral("https");
    // "http://" or "https://" before the host.
    const QString &scheme = parts.hostStart == 7 ? Http : Https;
    const QStringView path = text.sliced(parts.pathStart);
    QUrl url;
    // A plain path is its own fully encoded form.
    if (previous.url.isValid() && previous.url.scheme() == scheme && previous.path == path) {
        url = previous.url;
    } else {
        previous.path = path.toString();
        url.setScheme(scheme);
        url.setPath(previous.path, QUrl::TolerantMode);
    }
    // A plain host holds no percent sign: the tolerant mode would only look for one to decode.
    url.setHost(text.sliced(parts.hostStart, parts.hostEnd - parts.hostStart).toString(),
                QUrl::StrictMode);
    url.setPort(parts.port);
    previous.url = url;
    return url;
}

// The children of an entry that set a value: the services by their index in Services, then
// these.
enum EntryField : int { NoField = -1, Location = int(Services.size()), Name, Icon, Register };

bool is(QStringView element, QStringView name)
{
    return element.size() == name.size() &&
           std::memcmp(element.data(), name.data(), size_t(name.size()) * sizeof(QChar)) == 0;
}

// What QXmlStreamAttributes::value() gives for the qualified name, without its conversions.
QStringView attributeValue(const QXmlStreamAttributes &attributes, QStringView qualifiedName)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (is(attribute.qualifiedName(), qualifiedName)) {
            return attribute.value();
        }
    }
    return QStringView();
}

// The field an element sets. Most children of an entry set none; the first letter rules most of
// them out before any comparison.
int fieldOf(QStringView element)
{
    if (element.isEmpty()) {
        return NoField;
    }
    const auto service = [&](qsizetype index) {
        return is(element, Services[index]) ? int(index) : NoField;
    };
    switch (element.front().unicode()) {
    case u'l':
        return is(element, u"location") ? Location : NoField;
    case u'n':
        return is(element, u"name") ? Name : NoField;
    case u'i':
        return is(element, u"icon") ? Icon : NoField;
    case u'r':
        return is(element, u"register") ? Register : NoField;
    case u'p':
        return is(element, Services[0]) ? 0 : service(13);
    case u'b':
        return service(11);
    case u'f':
        for (const qsizetype index : {1, 6, 7}) {
            if (is(element, Services[index])) {
                return int(index);
            }
        }
        return NoField;
    case u'm':
        return service(2);
    case u'a':
        return is(element, Services[3]) ? 3 : service(4);
    case u'c':
        for (const qsizetype index : {5, 10, 12}) {
            if (is(element, Services[index])) {
                return int(index);
            }
        }
        return NoField;
    case u'k':
        return service(8);
    case u'e':
        return service(9);
    default:
        return NoField;
    }
}

// The element text and the service version of the token just read, from Qt's reader.
struct QtSource
{
    QXmlStreamReader &xml;

    bool readText(QString &text)
    {
        text = Internal::readCompactText(xml);
        return true;
    }
    QStringView version()
    {
        attributes = xml.attributes();
        return attributeValue(attributes, u"ocsversion");
    }

    QXmlStreamAttributes attributes;
};

// The same from the streaming reader, which gives the reading up where Qt's reader would raise
// an error (a child element in element text).
struct FastSource
{
    Internal::FastReader &reader;

    bool readText(QString &text)
    {
        if (!reader.readText(false)) {
            return false;
        }
        text = reader.collectedAny() ? Internal::stringFromUtf8(reader.collected()) : QString();
        return true;
    }
    QStringView version() { return reader.attribute(QLatin1String("ocsversion")); }
};

constexpr QStringView ProviderElement = u"provider";

// The values of one "provider" element, read into the provider's own private object; every
// entry starts from nothing.
struct Entry
{
    QExplicitlySharedDataPointer<ProviderPrivate> d{new ProviderPrivate};
    QString locationText;
    QUrl location;
    /// Whether locationText is plain (see plainUrlParts()).
    bool plainLocation = false;
    /// The text of the plain location's path, shared with the entries before it that have the
    /// same.
    QString path;

    /// `version` is the last service version read in the file: the entries of one file mostly
    /// name the same few, which then share one string.
    /// `previousUrl` is the last plain location read in the file.
    /// Returns false when the source gave the reading up.
    template<class Source>
    bool read(Source &source, QStringView element, QString &version, PreviousUrl &previousUrl)
    {
        switch (const int field = fieldOf(element)) {
        case NoField:
            break;
        case Location: {
            if (!source.readText(locationText)) {
                return false;
            }
            const PlainUrlParts parts = plainUrlParts(locationText);
            plainLocation = parts.isPlain();
            if (plainLocation) {
                location = plainUrl(locationText, parts, previousUrl);
                path = previousUrl.path;
            } else {
                location = QUrl(locationText, QUrl::TolerantMode);
            }
            break;
        }
        case Name:
            return source.readText(d->name);
        case Icon:
            // Parsed when first asked for; an element without text stands for an empty URL.
            d->icon = QUrl();
            return source.readText(d->iconText);
        case Register:
            return source.readText(d->registerUrl);
        default: {
            // A service element without the attribute clears the version: the provider does not
            // offer that service.
            const QStringView text = source.version();
            if (text.isNull()) {
                *versions[field] = QString();
            } else {
                if (version.isNull() || text != version) {
                    version = text.toString();
                }
                *versions[field] = version;
            }
            break;
        }
        }
        return true;
    }

    Provider provider(PlatformDependent *platform)
    {
        if (plainLocation) {
            d->setBaseUrl(location, locationText, path);
        } else {
            d->setBaseUrl(location);
        }
        d->attach(platform);
        return ProviderPrivate::wrap(d.data());
    }

private:
    // In the order of Services.
    const std::array<QString *, Services.size()> versions = {
        &d->personVersion,      &d->friendVersion,     &d->messageVersion,
        &d->achievementVersion, &d->activityVersion,   &d->contentVersion,
        &d->fanVersion,         &d->forumVersion,      &d->knowledgebaseVersion,
        &d->eventVersion,       &d->commentVersion,    &d->buildServiceVersion,
        &d->configVersion,      &d->privateDataVersion};
};

} // namespace

void readProviderFile(QXmlStreamReader &xml, PlatformDependent *platform,
                      const std::function<void(const Provider &)> &onProvider)
{
    // What atEnd() tells after the token, for a reader that holds the whole file, without asking
    // it once more per token: the end of the document or an error (a reader that failed or was
    // made to fail by a field reader gives Invalid for every later token).
    const auto ends = [](QXmlStreamReader::TokenType token) {
        return token == QXmlStreamReader::EndDocument || token == QXmlStreamReader::Invalid;
    };
    QString version;
    PreviousUrl previousUrl;
    QtSource source{xml, {}};
    for (auto token = QXmlStreamReader::NoToken; !ends(token);) {
        token = xml.readNext();
        if (token != QXmlStreamReader::StartElement || !is(xml.name(), ProviderElement)) {
            continue;
        }
        // The entry ends at the first end tag of that name, at whatever depth.
        Entry entry;
        while (!ends(token)) {
            token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                entry.read(source, xml.name(), version, previousUrl);
            } else if (token == QXmlStreamReader::EndElement && is(xml.name(), ProviderElement)) {
                break;
            }
        }
        if (!entry.location.isEmpty()) {
            onProvider(entry.provider(platform));
        }
    }
}

#ifndef SORVANE_FAST_READER
#define SORVANE_FAST_READER 1
#endif

namespace {
std::atomic<bool> s_fastEnabled{SORVANE_FAST_READER != 0};
std::atomic<quint64> s_filesReadFast{0};
} // namespace

bool readProviderFileFast(QByteArrayView utf8, PlatformDependent *platform,
                          const std::function<void(const Provider &)> &onProvider)
{
    if (!s_fastEnabled.load(std::memory_order_relaxed)) {
        return false;
    }
    using Internal::FastReader;
    FastReader reader(utf8);
    FastSource source{reader};
    // Nothing is announced before the whole document proved readable here: one that is not goes
    // to Qt's reader from its start, and its providers must be announced once.
    std::vector<Entry> entries;
    QString version;
    PreviousUrl previousUrl;
    for (FastReader::Token token = reader.next(); token != FastReader::Finished;
         token = reader.next()) {
        if (token != FastReader::StartElement || !is(reader.name(), ProviderElement)) {
            continue;
        }
        Entry entry;
        for (token = reader.next(); token != FastReader::Finished; token = reader.next()) {
            if (token == FastReader::StartElement) {
                if (!entry.read(source, reader.name(), version, previousUrl)) {
                    break;
                }
            } else if (token == FastReader::EndElement && is(reader.name(), ProviderElement)) {
                break;
            }
        }
        if (reader.givenUp() != FastReader::GivenUp::No) {
            return false;
        }
        if (!entry.location.isEmpty()) {
            entries.push_back(std::move(entry));
        }
    }
    if (reader.givenUp() != FastReader::GivenUp::No) {
        return false;
    }
    s_filesReadFast.fetch_add(1, std::memory_order_relaxed);
    // Each provider is made (and asks the platform for its credentials) just before it is
    // announced, as on Qt's reader.
    for (Entry &entry : entries) {
        onProvider(entry.provider(platform));
    }
    return true;
}

void setFastProviderFiles(bool enabled) { s_fastEnabled.store(enabled); }
bool fastProviderFiles() { return s_fastEnabled.load(std::memory_order_relaxed); }
quint64 providerFilesReadFast() { return s_filesReadFast.load(std::memory_order_relaxed); }

} // namespace Sorvane
