#include "privatedata.h"
#include "record_p.h"
#include "recordreader_p.h"

#include <optional>
#include <QMap>

namespace Sorvane {

class PrivateDataPrivate : public QSharedData
{
public:
    QMap<QString, QString> attributes;
    QMap<QString, QDateTime> timestamps;

    SORVANE_RECORD_FIELDS(attributes, timestamps)
};

SORVANE_DEFINE_RECORD(PrivateData)

void PrivateData::setAttribute(const QString &key, const QString &value)
{
    d->attributes.insert(key, value);
    d->timestamps.insert(key, QDateTime::currentDateTime());
}

QString PrivateData::attribute(const QString &key) const { return d->attributes.value(key); }

void PrivateData::setTimestamp(const QString &key, const QDateTime &timestamp)
{
    d->timestamps.insert(key, timestamp);
}

QDateTime PrivateData::timestamp(const QString &key) const { return d->timestamps.value(key); }

QList<QString> PrivateData::keys() const { return d->attributes.keys(); }

QStringList PrivateData::Parser::xmlElement() const { return {QStringLiteral("privatedata")}; }

namespace {

// One "privatedata" entry as the server wrote it, whatever the order of its children.
struct Entry
{
    QString key;
    std::optional<QString> value;
    std::optional<QDateTime> timestamp;
};

void readKey(const Xml::Element &element, Entry &entry) { entry.key = element.string(); }
void readValue(const Xml::Element &element, Entry &entry) { entry.value = element.string(); }
void readTimestamp(const Xml::Element &element, Entry &entry)
{
    entry.timestamp = Xml::fromText<Xml::Conversion::IsoDateTime>(element.string());
}

Entry readEntry(QXmlStreamReader &xml)
{
    static const Xml::FieldTable<Entry> fields = {
        Xml::textHook<Entry>("key", &readKey),
        Xml::textHook<Entry>("value", &readValue),
        Xml::textHook<Entry>("timestamp", &readTimestamp),
    };
    Entry entry;
    Xml::readFields(xml, u"privatedata", entry, fields);
    return entry;
}

} // namespace

PrivateData PrivateData::Parser::parseXml(QXmlStreamReader &xml)
{
    PrivateData data;
    // The entries of one answer make one record: the reader stands on the first entry and goes on
    // to the end of the data section. Each entry is read whole before it is stored, so its value
    // and time belong to its own key in any child order, and the server's time is kept. A value
    // the server sends without a time was set when the answer was read: one moment for them all
    // (asking the clock for local time costs microseconds an entry).
    std::optional<QDateTime> readAt;
    const auto store = [&](const Entry &entry) {
        if (entry.value) {
            data.d->attributes.insert(entry.key, *entry.value);
            if (!entry.timestamp) {
                if (!readAt) {
                    readAt = QDateTime::currentDateTime();
                }
                data.d->timestamps.insert(entry.key, *readAt);
            }
        }
        if (entry.timestamp) {
            data.d->timestamps.insert(entry.key, *entry.timestamp);
        }
    };
    store(readEntry(xml));
    Xml::readUntil(
        xml, [](QStringView name) { return name == u"data" || name == u"user"; },
        [&](QStringView name) {
            if (name == u"privatedata") {
                store(readEntry(xml));
            }
        });
    return data;
}

} // namespace Sorvane
