#include "content.h"
#include "attributemap_p.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

namespace {

// A date-time as an item's "created" and "changed" give it. A text with an offset or "Z" names one
// instant and keeps its offset; a text without one means local time. Making a local QDateTime asks
// mktime(), which without TZ in the environment reads the zone file's status on every call,
// several microseconds an item; such a text is therefore kept as its fields and made local time
// when it is asked for, which gives the same value: a local QDateTime holds the wall-clock fields
// too.
class ContentDate
{
public:
    ContentDate() = default;
    ContentDate(const QDateTime &exact) : m_value(exact) {}

    /// As QDateTime::fromString(text, Qt::ISODate) reads the text.
    static ContentDate fromIsoText(QStringView text)
    {
        if (text.size() == 10) {
            const QDate date = QDate::fromString(text, Qt::ISODate);
            return date.isValid() ? ContentDate(QDateTime(date, QTime(0, 0), Qt::UTC), StartOfDay)
                                  : ContentDate();
        }
        // The same tests as the ISO reading makes for a zone after the date.
        const QStringView time = text.size() > 11 ? text.sliced(11) : QStringView();
        if (text.size() < 10 || time.endsWith(u'Z', Qt::CaseInsensitive) || time.contains(u'+') ||
            time.contains(u'-')) {
            return ContentDate(QDateTime::fromString(text, Qt::ISODate));
        }
        // The fields as the ISO reading takes them with a "Z" appended, in UTC, which costs no
        // zone lookup. The ISO reading's "24:00" (the next day's start, where the time reading
        // alone gives the same day's) and what the time reading refuses go through that reading.
        if (text.size() >= 12 && (text[10] == u'T' || text[10] == u't' || text[10] == u' ') &&
            !text.sliced(11).startsWith(u"24")) {
            const QDate date = QDate::fromString(text.first(10), Qt::ISODate);
            const QTime clock = QTime::fromString(text.sliced(11), Qt::ISODate);
            if (date.isValid() && clock.isValid()) {
                return ContentDate(QDateTime(date, clock, Qt::UTC), WallClock);
            }
        }
        return ContentDate(QDateTime::fromString(text % u'Z', Qt::ISODate), WallClock);
    }

    bool isNull() const { return m_value.isNull(); }
    friend bool operator==(const ContentDate &a, const ContentDate &b)
    {
        return a.toDateTime() == b.toDateTime();
    }
    friend QDebug operator<<(QDebug debug, const ContentDate &date)
    {
        return debug << date.toDateTime();
    }

    QDateTime toDateTime() const
    {
        if (m_kind == Exact || m_value.isNull()) {
            return m_value;
        }
        return m_kind == StartOfDay ? m_value.date().startOfDay()
                                    : QDateTime(m_value.date(), m_value.time(), Qt::LocalTime);
    }

private:
    enum Kind : quint8 {
        Exact,     ///< the value itself
        WallClock, ///< local time with the date and time of the value
        StartOfDay ///< the local start of the value's date
    };
    ContentDate(const QDateTime &fields, Kind kind) : m_value(fields), m_kind(kind) {}

    QDateTime m_value;
    Kind m_kind = Exact;
};

} // namespace

class ContentPrivate : public QSharedData
{
public:
    QString id;
    QString name;
    int downloads = 0;
    int numberOfComments = 0;
    int rating = 0;
    ContentDate created;
    ContentDate updated;
    QList<Icon> icons;
    QList<QUrl> videos;
    QList<QString> tags;
    Internal::AttributeMap attributes;

    /// The attribute named by the base word followed by the number ("downloadlink" and 3 give
    /// downloadlink3).
    QString numbered(QLatin1String base, const QString &number) const
    {
        return attributes.value(QString(base + number));
    }

    SORVANE_RECORD_FIELDS(id, name, downloads, numberOfComments, rating, created, updated, icons,
                          videos, tags, attributes)
};

SORVANE_DEFINE_RECORD(Content)

SORVANE_RECORD_FIELD(Content, QString, id, setId)
SORVANE_RECORD_FIELD(Content, QString, name, setName)
SORVANE_RECORD_FIELD(Content, int, downloads, setDownloads)
SORVANE_RECORD_FIELD(Content, int, numberOfComments, setNumberOfComments)
SORVANE_RECORD_FIELD(Content, int, rating, setRating)
QDateTime Content::created() const { return d->created.toDateTime(); }
void Content::setCreated(const QDateTime &created) { d->created = created; }
QDateTime Content::updated() const { return d->updated.toDateTime(); }
void Content::setUpdated(const QDateTime &updated) { d->updated = updated; }
QList<Icon> Content::icons() const { return d->icons; }
void Content::setIcons(QList<Icon> icons) { d->icons = std::move(icons); }
QList<QUrl> Content::videos() const { return d->videos; }
void Content::setVideos(QList<QUrl> videos) { d->videos = std::move(videos); }
SORVANE_RECORD_FIELD(Content, QList<QString>, tags, setTags)

void Content::addAttribute(const QString &key, const QString &value)
{
    d->attributes.insert(key, value);
}
QString Content::attribute(const QString &key) const { return d->attributes.value(key); }
QMap<QString, QString> Content::attributes() const { return d->attributes.toMap(); }

QString Content::summary() const { return d->attributes.value(u"summary"); }
QString Content::description() const { return d->attributes.value(u"description"); }
QString Content::changelog() const { return d->attributes.value(u"changelog"); }
QString Content::depend() const { return d->attributes.value(u"depend"); }
QString Content::version() const { return d->attributes.value(u"version"); }
QString Content::author() const { return d->attributes.value(u"personid"); }
QString Content::license() const { return d->attributes.value(u"licensetype"); }
QString Content::licenseName() const { return d->attributes.value(u"license"); }
QUrl Content::detailpage() const
{
    return QUrl(d->attributes.value(u"detailpage"), QUrl::TolerantMode);
}
QString Content::previewPicture(const QString &number) const
{
    return d->numbered(QLatin1String("previewpic"), number);
}
QString Content::smallPreviewPicture(const QString &number) const
{
    return d->numbered(QLatin1String("smallpreviewpic"), number);
}

DownloadDescription Content::downloadUrlDescription(int number) const
{
    const QString n = QString::number(number);
    const auto field = [&](const char *base) { return d->numbered(QLatin1String(base), n); };
    DownloadDescription description;
    description.setId(number);
    // Providers that send no way, or one this protocol does not know, offer a plain link.
    const QString way = field("downloadway");
    description.setType(way == u"0"   ? DownloadDescription::DownloadWay0
                        : way == u"2" ? DownloadDescription::DownloadWay2
                                      : DownloadDescription::DownloadWay1);
    description.setName(field("downloadname"));
    description.setDistributionType(field("downloadtype"));
    description.setHasPrice(field("downloadbuy") == u"1");
    description.setLink(field("downloadlink"));
    description.setPriceReason(field("downloadreason"));
    description.setPriceAmount(field("downloadprice"));
    description.setSize(field("downloadsize").toUInt());
    description.setGpgFingerprint(field("downloadgpgfingerprint"));
    description.setGpgSignature(field("downloadgpgsignature"));
    description.setPackageName(field("downloadpackagename"));
    description.setRepository(field("downloadrepository"));
    description.setTags(field("downloadtags").split(QLatin1Char(',')));
    return description;
}

namespace {

// Calls onNumber(n) for every key of the base word followed by a number whose value is not
// empty, in key order.
template<typename OnNumber>
void forEachNumbered(const Internal::AttributeMap &attributes, QStringView base,
                     OnNumber &&onNumber)
{
    attributes.forEachWithPrefix(base, [&](QStringView key, QStringView value) {
        bool isNumber = false;
        const int number = key.mid(base.size()).toInt(&isNumber);
        if (isNumber && !value.isEmpty()) {
            onNumber(number);
        }
    });
}

} // namespace

QList<DownloadDescription> Content::downloadUrlDescriptions() const
{
    QList<DownloadDescription> descriptions;
    forEachNumbered(d->attributes, u"downloadname",
                    [&](int number) { descriptions.append(downloadUrlDescription(number)); });
    return descriptions;
}

HomePageEntry Content::homePageEntry(int number) const
{
    // Providers that know a single home page send it without a number.
    QString suffix = QString::number(number);
    if (number == 1 && d->attributes.value(u"homepage1").isEmpty()) {
        suffix.clear();
    }
    HomePageEntry entry;
    entry.setType(d->numbered(QLatin1String("homepagetype"), suffix));
    entry.setUrl(QUrl(d->numbered(QLatin1String("homepage"), suffix), QUrl::TolerantMode));
    return entry;
}

QList<HomePageEntry> Content::homePageEntries() const
{
    QList<HomePageEntry> entries;
    forEachNumbered(d->attributes, u"homepagetype",
                    [&](int number) { entries.append(homePageEntry(number)); });
    return entries;
}

bool Content::isValid() const { return !d->id.isEmpty(); }

namespace {

// The whole text counts: an offset after the seconds is kept.
template<ContentDate ContentPrivate::*Member>
void readContentDate(QXmlStreamReader &xml, ContentPrivate &record)
{
    record.*Member =
        Xml::withElementText(xml, [](QStringView text) { return ContentDate::fromIsoText(text); });
}

void readTags(QXmlStreamReader &xml, ContentPrivate &record)
{
    record.tags = xml.readElementText().split(QLatin1Char(','));
}

void readIcon(QXmlStreamReader &xml, ContentPrivate &record)
{
    Icon icon;
    // The attributes first: reading the text moves the reader past them. Their copy goes before
    // the text is read, or the reader would have to copy its buffers instead of reusing them.
    {
        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringView width = attributes.value(QLatin1String("width"));
        if (!width.isEmpty()) {
            icon.setWidth(uint(width.toInt()));
        }
        const QStringView height = attributes.value(QLatin1String("height"));
        if (!height.isEmpty()) {
            icon.setHeight(uint(height.toInt()));
        }
    }
    icon.setUrl(Xml::readUrl(xml));
    record.icons.append(icon);
}

} // namespace

Content::Parser::Parser() : m_attributes(std::make_unique<Internal::AttributeReader>()) {}
Content::Parser::~Parser() = default;

QStringList Content::Parser::xmlElement() const { return {QStringLiteral("content")}; }

Content Content::Parser::parseXml(QXmlStreamReader &xml)
{
    using Conversion = Xml::Conversion;
    static const Xml::FieldTable<ContentPrivate> fields = {
        Xml::field<&ContentPrivate::id, Conversion::CompactText>("id"),
        Xml::field<&ContentPrivate::name, Conversion::CompactText>("name"),
        Xml::field<&ContentPrivate::rating>("score"),
        Xml::field<&ContentPrivate::downloads>("downloads"),
        Xml::field<&ContentPrivate::numberOfComments>("comments"),
        Xml::hook<ContentPrivate>("created", &readContentDate<&ContentPrivate::created>),
        Xml::hook<ContentPrivate>("changed", &readContentDate<&ContentPrivate::updated>),
        Xml::hook<ContentPrivate>("icon", &readIcon),
        Xml::field<&ContentPrivate::videos>("video"),
        Xml::hook<ContentPrivate>("tags", &readTags),
    };
    Content content;
    ContentPrivate &record = *content.d;
    // Every child is read as text: one that holds elements of its own ends the reading with a
    // reader error, which the surrounding parser reports. Children that no row names are the
    // item's attributes.
    Xml::readFields(xml, u"content", record, fields,
                    [this, &xml](QStringView name) { m_attributes->read(xml, name); });
    if (record.updated.isNull()) {
        record.updated = record.created;
    }
    record.attributes = m_attributes->take();
    return content;
}

} // namespace Sorvane
