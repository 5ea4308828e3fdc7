/*
 * Reads content items from XML and answers questions about them, partly from typed fields and
 * partly from a map of attributes. parseXml() sends the children named in its table to the fields
 * and collects the others in m_attributes, which it hands to the record at the end. Downloads,
 * home pages and preview pictures are not stored as objects: their getters put them together on
 * each call from attributes whose names end in a number.
 */
#include "content.h"
#include "attributemap_p.h"
#include "icon_p.h"
#include "lazyvalues_p.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class ContentPrivate : public QSharedData
{
public:
    QString id;
    QString name;
    int downloads = 0;
    int numberOfComments = 0;
    int rating = 0;
    // "created" and "changed" on their whole text: an offset after the seconds is kept, a text
    // without one is local time.
    Internal::LazyDateTime created;
    // Takes the value of created when the XML gives none; that happens in parseXml() alone, so a
    // later setCreated() leaves it as it is.
    Internal::LazyDateTime updated;
    QList<Icon> icons;
    QList<QUrl> videos;
    QList<QString> tags;
    Internal::AttributeMap attributes;

    /// The attribute named by the base word followed by the number ("downloadlink" and 3 give
    /// downloadlink3).
    QString numbered(QLatin1String base, const QString &number) const
    {
        // An empty number gives the attribute named by the base word itself, which homePageEntry()
        // relies on.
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

// This getter and those below read the attribute map under a fixed element name, so addAttribute()
// with that name changes what they return.
QString Content::summary() const { return d->attributes.value(u"summary"); }
QString Content::description() const { return d->attributes.value(u"description"); }
QString Content::changelog() const { return d->attributes.value(u"changelog"); }
QString Content::depend() const { return d->attributes.value(u"depend"); }
QString Content::version() const { return d->attributes.value(u"version"); }
QString Content::author() const { return d->attributes.value(u"personid"); }
// The names cross over here: license() reads "licensetype", while the element called "license"
// holds what licenseName() returns.
QString Content::license() const { return d->attributes.value(u"licensetype"); }
QString Content::licenseName() const { return d->attributes.value(u"license"); }
QUrl Content::detailpage() const
{
    // Parsed from the attribute's text on each call; the tolerant mode lets QUrl correct common
    // mistakes in it, such as a stray percent sign.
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

// Does not check that the item has such a download: a number without attributes still gives a
// description with that id and the type DownloadWay1.
DownloadDescription Content::downloadUrlDescription(int number) const
{
    const QString n = QString::number(number);
    // Looks up one attribute of this download: with number 2, field("downloadlink") reads
    // downloadlink2.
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
    // Only the exact text "1" counts as a price; a missing attribute or another text gives false.
    description.setHasPrice(field("downloadbuy") == u"1");
    description.setLink(field("downloadlink"));
    description.setPriceReason(field("downloadreason"));
    description.setPriceAmount(field("downloadprice"));
    // toUInt() gives 0 for a text that is not wholly a number, so "120" becomes 120, but "120 KB"
    // and a missing size become 0.
    description.setSize(field("downloadsize").toUInt());
    description.setGpgFingerprint(field("downloadgpgfingerprint"));
    description.setGpgSignature(field("downloadgpgsignature"));
    description.setPackageName(field("downloadpackagename"));
    description.setRepository(field("downloadrepository"));
    // Splitting an empty text gives a list with one empty string, not an empty list, so that is
    // what a download without tags gets.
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
        // The prefix also matches longer words, so the rest of the key has to be a number as a
        // whole: for the base downloadname, downloadname3 gives 3, while downloadnames and the
        // bare downloadname are passed over.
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
    // The name decides what is listed: a download that has a link but no name is left out here,
    // though downloadUrlDescription() still returns it by its number.
    forEachNumbered(d->attributes, u"downloadname",
                    [&](int number) { descriptions.append(downloadUrlDescription(number)); });
    return descriptions;
}

HomePageEntry Content::homePageEntry(int number) const
{
    // Providers that know a single home page send it without a number.
    QString suffix = QString::number(number);
    // The address alone decides, and type and address then use the same suffix: with homepage1
    // empty, entry 1 is read from homepagetype and homepage, even if homepagetype1 is there.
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
    // Goes by the numbered types, so a home page sent only as homepagetype and homepage adds no
    // entry here; homePageEntry(1) returns it.
    forEachNumbered(d->attributes, u"homepagetype",
                    [&](int number) { entries.append(homePageEntry(number)); });
    return entries;
}

bool Content::isValid() const { return !d->id.isEmpty(); }

namespace {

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
    // There is one more tag than there are commas, so the list grows no further while it is
    // filled.
    tags.reserve(text.count(u',') + 1);
    // Empty parts are kept: "a,,b" gives "a" from 0, an empty tag from 2 and "b" from 3. After a
    // final comma, from equals the length, and the last tag is empty.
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
    // A size stays 0 when its attribute is missing or empty, and toInt() gives 0 for a text that
    // is no number.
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
    // Appends, so that an item with several "icon" elements keeps them all in document order,
    // whereas a repeated "tags" element replaces the earlier list.
    record.icons.append(IconPrivate::fromText(element.string(), width, height));
}

} // namespace

Content::Parser::Parser() : m_attributes(std::make_unique<Internal::AttributeReader>()) {}
// Defined here, where Internal::AttributeReader is a complete type, as std::unique_ptr needs to
// delete it.
Content::Parser::~Parser() = default;

QStringList Content::Parser::xmlElement() const { return {QStringLiteral("content")}; }

Content Content::Parser::parseXml(QXmlStreamReader &xml)
{
    using Conversion = Xml::Conversion;
    // Some elements differ in name from their fields: "score" fills rating, "comments" fills
    // numberOfComments and "changed" fills updated.
    static const Xml::FieldTable<ContentPrivate> fields = {
        Xml::field<&ContentPrivate::id, Conversion::CompactText>("id"),
        Xml::field<&ContentPrivate::name, Conversion::CompactText>("name"),
        Xml::field<&ContentPrivate::rating>("score"),
        Xml::field<&ContentPrivate::downloads>("downloads"),
        Xml::field<&ContentPrivate::numberOfComments>("comments"),
        Xml::field<&ContentPrivate::created>("created"),
        Xml::field<&ContentPrivate::updated>("changed"),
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
    // Has to wait until all children are read, since "changed" may come before or after "created"
    // in the document.
    if (record.updated.isNull()) {
        record.updated = record.created;
    }
    // The reader belongs to the parser and serves one item after another, so the attributes go to
    // this record before the next call starts collecting.
    record.attributes = m_attributes->take();
    return content;
}

} // namespace Sorvane
