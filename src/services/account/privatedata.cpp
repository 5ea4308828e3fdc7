#include "privatedata.h"
#include "lazyvalues_p.h"
#include "record_p.h"
#include "recordreader_p.h"

#include <algorithm>
#include <optional>
#include <QMap>
#include <vector>

namespace Sorvane {

namespace {

// What the record holds for one key: its value and its time, each of which it may lack.
struct Slot
{
    QString key;
    QString value;
    Internal::LazyDateTime time;
    bool hasValue = false;
    bool hasTime = false;
};

bool keyBefore(const Slot &slot, const QString &key) { return slot.key < key; }

// Whether two records hold the same part (value or time) for the same keys: the part alone,
// compared as a map of it would compare.
template<bool Slot::*Has, typename Same>
bool samePart(const std::vector<Slot> &a, const std::vector<Slot> &b, Same &&same)
{
    auto i = a.begin();
    auto j = b.begin();
    for (;;) {
        while (i != a.end() && !((*i).*Has)) {
            ++i;
        }
        while (j != b.end() && !((*j).*Has)) {
            ++j;
        }
        if (i == a.end() || j == b.end()) {
            return i == a.end() && j == b.end();
        }
        if (i->key != j->key || !same(*i, *j)) {
            return false;
        }
        ++i;
        ++j;
    }
}

// One of the two parts as the record shows them: a map of the keys that have the part.
template<bool Slot::*Has, class Value, Value (*Part)(const Slot &)> struct PartView
{
    const std::vector<Slot> *slots;
    friend bool operator==(const PartView &a, const PartView &b)
    {
        return samePart<Has>(*a.slots, *b.slots,
                             [](const Slot &x, const Slot &y) { return Part(x) == Part(y); });
    }
    friend QDebug operator<<(QDebug debug, const PartView &part)
    {
        QMap<QString, Value> map;
        for (const Slot &slot : *part.slots) {
            if (slot.*Has) {
                map.insert(map.cend(), slot.key, Part(slot));
            }
        }
        return debug << map;
    }
};
QString valueOf(const Slot &slot) { return slot.value; }
QDateTime timeOf(const Slot &slot) { return slot.time.toDateTime(); }
using Attributes = PartView<&Slot::hasValue, QString, &valueOf>;
using Timestamps = PartView<&Slot::hasTime, QDateTime, &timeOf>;

} // namespace

class PrivateDataPrivate : public QSharedData
{
public:
    // One entry per key in ascending key order: an answer holds its entries by the ten thousand,
    // and one sorted array, filled once, costs a fraction of a tree node per value and per time.
    std::vector<Slot> slots;

    Slot &slot(const QString &key)
    {
        const auto at = std::lower_bound(slots.begin(), slots.end(), key, keyBefore);
        if (at != slots.end() && at->key == key) {
            return *at;
        }
        Slot added;
        added.key = key;
        return *slots.insert(at, std::move(added));
    }
    const Slot *find(const QString &key) const
    {
        const auto at = std::lower_bound(slots.begin(), slots.end(), key, keyBefore);
        return at != slots.end() && at->key == key ? &*at : nullptr;
    }

    auto tie() const { return std::make_tuple(Attributes{&slots}, Timestamps{&slots}); }
    static constexpr const char *fieldNames() { return "attributes, timestamps"; }
};

SORVANE_DEFINE_RECORD(PrivateData)

void PrivateData::setAttribute(const QString &key, const QString &value)
{
    Slot &slot = d->slot(key);
    slot.value = value;
    slot.hasValue = true;
    slot.time = QDateTime::currentDateTime();
    slot.hasTime = true;
}

QString PrivateData::attribute(const QString &key) const
{
    const Slot *slot = d->find(key);
    return slot ? slot->value : QString();
}

void PrivateData::setTimestamp(const QString &key, const QDateTime &timestamp)
{
    Slot &slot = d->slot(key);
    slot.time = timestamp;
    slot.hasTime = true;
}

QDateTime PrivateData::timestamp(const QString &key) const
{
    const Slot *slot = d->find(key);
    return slot && slot->hasTime ? slot->time.toDateTime() : QDateTime();
}

QList<QString> PrivateData::keys() const
{
    QList<QString> keys;
    for (const Slot &slot : d->slots) {
        if (slot.hasValue) {
            keys.append(slot.key);
        }
    }
    return keys;
}

QStringList PrivateData::Parser::xmlElement() const { return {QStringLiteral("privatedata")}; }

namespace {

// One "privatedata" entry as the server wrote it, whatever the order of its children.
struct Entry
{
    QString key;
    std::optional<QString> value;
    std::optional<Internal::LazyDateTime> timestamp;
};

void readKey(const Xml::Element &element, Entry &entry) { entry.key = element.string(); }
void readValue(const Xml::Element &element, Entry &entry) { entry.value = element.string(); }
void readTimestamp(const Xml::Element &element, Entry &entry)
{
    // As the ISO reading reads it: a time without an offset is local time.
    entry.timestamp = Internal::LazyDateTime::fromIsoText(element.text());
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
    // The entries of one answer make one record: the reader stands on the first entry and goes on
    // to the end of the data section. Each entry is read whole before it is stored, so its value
    // and time belong to its own key in any child order, and the server's time is kept. A value
    // the server sends without a time was set when the answer was read: one moment for them all
    // (asking the clock for local time costs microseconds an entry).
    std::vector<Entry> entries;
    entries.push_back(readEntry(xml));
    Xml::readUntil(
        xml, [](QStringView name) { return name == u"data" || name == u"user"; },
        [&](QStringView name) {
            if (name == u"privatedata") {
                entries.push_back(readEntry(xml));
            }
        });
    // In key order, the entries of one key in the order the server sent them: a later entry of
    // the key sets what it holds over what an earlier one set.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.key < b.key; });
    PrivateData data;
    std::vector<Slot> &slots = data.d->slots;
    slots.reserve(entries.size());
    std::optional<QDateTime> readAt;
    for (Entry &entry : entries) {
        if (slots.empty() || slots.back().key != entry.key) {
            slots.emplace_back();
            slots.back().key = std::move(entry.key);
        }
        Slot &slot = slots.back();
        if (entry.value) {
            slot.value = std::move(*entry.value);
            slot.hasValue = true;
            if (!entry.timestamp) {
                if (!readAt) {
                    readAt = QDateTime::currentDateTime();
                }
                slot.time = *readAt;
                slot.hasTime = true;
            }
        }
        if (entry.timestamp) {
            slot.time = *entry.timestamp;
            slot.hasTime = true;
        }
    }
    return data;
}

} // namespace Sorvane
