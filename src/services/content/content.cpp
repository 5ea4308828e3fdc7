#include "content.h"
#include "attributemap_p.h"
#include "icon_p.h"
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
        ContentDate plain;
        if (readPlainText(text, plain)) {
            return plain;
        }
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
        switch (m_kind) {
        case StartOfDay:
            return m_value.date().startOfDay();
        case Offset:
            return QDateTime(m_value.date(), m_value.time(), Qt::OffsetFromUTC, m_offset);
        default:
            return QDateTime(m_value.date(), m_value.time(), Qt::LocalTime);
        }
    }

private:
    enum Kind : quint8 {
        Exact,      ///< the value itself
        WallClock,  ///< local time with the date and time of the value
        StartOfDay, ///< the local start of the value's date
        Offset,     ///< the date and time of the value at the offset from UTC m_offset
    };
    ContentDate(const QDateTime &fields, Kind kind, qint32 offset = 0)
        : m_value(fields), m_offset(offset), m_kind(kind)
    {}

    // The digits at [at, at + count) of the text as a number, or -1 when one is not an ASCII
    // digit.
    static int digits(QStringView text, qsizetype at, qsizetype count)
    {
        int value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9') {
                return -1;
            }
            value = value * 10 + (c - u'0');
        }
        return value;
    }

    // The form stores send almost always, "2009-10-12T11:43:53" with "Z", an offset "+02:00" or
    // nothing after it, read without the general reading's temporaries (an offset date-time of
    // its own would allocate as well). It gives what the general reading gives: that reading
    // makes the same QDateTime(date, time, spec, offset) of these fields. Any other text, and
    // what these fields do not hold (hour 24, a second 60), is left to it.
    static bool readPlainText(QStringView text, ContentDate &date)
    {
        constexpr qsizetype Fields = 19;
        if (text.size() != Fields && text.size() != Fields + 1 && text.size() != Fields + 6) {
            return false;
        }
        const char16_t separator = text[10].unicode();
        if (text[4] != u'-' || text[7] != u'-' ||
            (separator != u'T' && separator != u't' && separator != u' ') || text[13] != u':' ||
            text[16] != u':') {
            return false;
        }
        const int year = digits(text, 0, 4);
        const int month = digits(text, 5, 2);
        const int day = digits(text, 8, 2);
        const int hour = digits(text, 11, 2);
        const int minute = digits(text, 14, 2);
        const int second = digits(text, 17, 2);
        if (year <= 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 ||
            minute > 59 || second < 0 || second > 59 || !QDate::isValid(year, month, day)) {
            return false;
        }
        Kind kind = WallClock;
        int offset = 0;
        if (text.size() == Fields + 1) {
            if (text[Fields] != u'Z' && text[Fields] != u'z') {
                return false;
            }
            kind = Exact;
        } else if (text.size() == Fields + 6) {
            const char16_t sign = text[Fields].unicode();
            const int offsetHours = digits(text, Fields + 1, 2);
            const int offsetMinutes = digits(text, Fields + 4, 2);
            if ((sign != u'+' && sign != u'-') || text[Fields + 3] != u':' || offsetHours < 0 ||
                offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59) {
                return false;
            }
            kind = Offset;
            offset = (sign == u'-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes) * 60;
        }
        date = ContentDate(QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC),
                           kind, offset);
        return true;
    }

    QDateTime m_value;
    qint32 m_offset = 0;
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
void readContentDate(const Xml::Element &element, ContentPrivate &record)
{
    record.*Member = ContentDate::fromIsoText(element.text());
}

void readTags(const Xml::Element &element, ContentPrivate &record)
{
    // Split as QString::split(',') splits, from the text where the reader collected it.
    const QStringView text = element.text();
    if (text.isEmpty()) {
        // The element text of an empty element is a null string.
        record.tags = QString().split(QLatin1Char(','));
        return;
    }
    QList<QString> tags;
    tags.reserve(text.count(u',') + 1);
    for (qsizetype from = 0;;) {
        const qsizetype comma = text.indexOf(u',', from);
        if (comma < 0) {
            tags.append(text.sliced(from).toString());
            break;
        }
        tags.append(text.sliced(from, comma - from).toString());
        from = comma + 1;
    }
    record.tags = std::move(tags);
}

void readIcon(const Xml::Element &element, ContentPrivate &record)
{
    uint width = 0;
    uint height = 0;
    const QStringView widthText = element.attribute(QLatin1String("width"));
    if (!widthText.isEmpty()) {
        width = uint(widthText.toInt());
    }
    const QStringView heightText = element.attribute(QLatin1String("height"));
    if (!heightText.isEmpty()) {
        height = uint(heightText.toInt());
    }
    record.icons.append(IconPrivate::fromText(element.string(), width, height));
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
        Xml::textHook<ContentPrivate>("created", &readContentDate<&ContentPrivate::created>),
        Xml::textHook<ContentPrivate>("changed", &readContentDate<&ContentPrivate::updated>),
        Xml::textHook<ContentPrivate>("icon", &readIcon),
        Xml::field<&ContentPrivate::videos>("video"),
        Xml::textHook<ContentPrivate>("tags", &readTags),
    };
    Content content;
    ContentPrivate &record = *content.d;
    // Every child is read as text: one that holds elements of its own ends the reading with a
    // reader error, which the surrounding parser reports. Children that no row names are the
    // item's attributes.
    Xml::readFields(xml, u"content", record, fields, Xml::IntoAttributes{*m_attributes});
    if (record.updated.isNull()) {
        record.updated = record.created;
    }
    record.attributes = m_attributes->take();
    return content;
}

} // namespace Sorvane
