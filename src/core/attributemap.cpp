#include "attributemap_p.h"
#include "fastreader_p.h"

#include <algorithm>
#include <numeric>
#include <QVarLengthArray>

namespace Sorvane::Internal {

quint32 AttributeKeys::id(QStringView name)
{
    // A raw-data string finds the name without copying it out of the reader's buffer.
    const auto found = ids.constFind(QString::fromRawData(name.data(), name.size()));
    if (found != ids.cend()) {
        return *found;
    }
    const auto next = quint32(names.size());
    names.append(name.toString());
    ids.insert(names.constLast(), next);
    return next;
}

qsizetype AttributeMap::lowerBound(QStringView key) const
{
    qsizetype first = 0;
    qsizetype count = m_slots.size();
    while (count > 0) {
        const qsizetype step = count / 2;
        if (keyAt(first + step) < key) {
            first += step + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    return first;
}

QAnyStringView AttributeMap::valueViewAt(qsizetype i) const
{
    const Slot &slot = m_slots.at(i);
    if (slot.size < 0) {
        return {};
    }
    if (m_wide) {
        return QStringView(reinterpret_cast<const char16_t *>(m_values.constData()) + slot.begin,
                           slot.size);
    }
    return QLatin1String(m_values.constData() + slot.begin, slot.size);
}

QString AttributeMap::valueAt(qsizetype i) const
{
    const Slot &slot = m_slots.at(i);
    if (slot.size < 0) {
        return QString();
    }
    if (slot.size == 0) {
        return QStringLiteral("");
    }
    return m_wide ? QString(reinterpret_cast<const QChar *>(m_values.constData()) + slot.begin,
                            slot.size)
                  : QString::fromLatin1(m_values.constData() + slot.begin, slot.size);
}

void AttributeMap::insert(const QString &key, const QString &value)
{
    // Rare (records built by hand): the entries are rebuilt around the new value, on a name
    // table of their own when the key is new to the shared one.
    const qsizetype at = lowerBound(key);
    const bool replaces = at < m_slots.size() && keyAt(at) == key;
    quint32 keyId = 0;
    if (replaces) {
        keyId = m_slots.at(at).key;
    } else {
        if (!m_keys) {
            m_keys = new AttributeKeys;
        } else if (!m_keys->ids.contains(key)) {
            m_keys.detach();
        }
        keyId = m_keys->id(key);
    }
    QList<Slot> slots;
    slots.reserve(m_slots.size() + (replaces ? 0 : 1));
    QString values;
    const auto add = [&](quint32 id, QStringView text, bool isNull) {
        slots.append(Slot{id, quint32(values.size()), isNull ? -1 : qint32(text.size())});
        values += text;
    };
    for (qsizetype i = 0; i <= m_slots.size(); ++i) {
        if (i == at) {
            add(keyId, value, value.isNull());
            if (replaces) {
                continue;
            }
        }
        if (i < m_slots.size()) {
            add(m_slots.at(i).key, valueAt(i), m_slots.at(i).size < 0);
        }
    }
    m_slots = std::move(slots);
    m_wide = !QtPrivate::isLatin1(values);
    m_values = m_wide ? QByteArray(reinterpret_cast<const char *>(values.utf16()),
                                   values.size() * qsizetype(sizeof(char16_t)))
                      : values.toLatin1();
}

QString AttributeMap::value(QStringView key) const
{
    const qsizetype at = lowerBound(key);
    return at < m_slots.size() && keyAt(at) == key ? valueAt(at) : QString();
}

QMap<QString, QString> AttributeMap::toMap() const
{
    QMap<QString, QString> map;
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        map.insert(map.cend(), m_keys->names.at(m_slots.at(i).key), valueAt(i));
    }
    return map;
}

bool AttributeMap::equals(const AttributeMap &other) const
{
    if (m_slots.size() != other.m_slots.size()) {
        return false;
    }
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        if (keyAt(i) != other.keyAt(i) || valueViewAt(i) != other.valueViewAt(i)) {
            return false;
        }
    }
    return true;
}

QString readCompactText(QXmlStreamReader &xml, ChildElements children)
{
    // readElementText() collects into a buffer that grows in powers of two; shrinking it after
    // costs a reallocation per element. Almost every element holds one piece of text, which is
    // taken at its size; anything else is collected as readElementText() does.
    QString text;
    if (FastReader *fast = FastReader::serving(xml)) {
        const FastReader::Reading reading(*fast);
        if (fast->atStartElement() && fast->readText(children == ChildElements::Text) &&
            fast->collectedAny()) {
            text = stringFromUtf8(fast->collected());
            if (text.capacity() > text.size()) {
                text.squeeze();
            }
        }
        return text;
    }
    if (!xml.isStartElement()) {
        return text;
    }
    int depth = 0;
    for (;;) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            if (text.isEmpty()) {
                text = xml.text().toString();
            } else {
                text += xml.text();
            }
            break;
        case QXmlStreamReader::StartElement:
            if (children == ChildElements::Text) {
                ++depth;
                break;
            }
            if (!xml.hasError()) {
                xml.raiseError(QStringLiteral("Expected character data."));
            }
            return text;
        case QXmlStreamReader::EndElement:
            if (depth-- > 0) {
                break;
            }
            if (text.capacity() > text.size()) {
                text.squeeze();
            }
            return text;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        default:
            if (!xml.hasError()) {
                xml.raiseError(QStringLiteral("Expected character data."));
            }
            return text;
        }
    }
}

AttributeReader::AttributeReader() : m_keys(new AttributeKeys) {}
AttributeReader::~AttributeReader() = default;

quint32 AttributeReader::keyFor(QStringView name)
{
    const size_t at = m_pending.size();
    if (at < m_previous.size() && m_keys->names.at(m_previous[at]) == name) {
        return m_previous[at];
    }
    m_repeats = false;
    // A name new to a table that maps already share goes into a copy of it.
    if (m_keys->ref.loadRelaxed() > 1 &&
        !m_keys->ids.contains(QString::fromRawData(name.data(), name.size()))) {
        m_keys.detach();
    }
    return m_keys->id(name);
}

void AttributeReader::append(QStringView text)
{
    if (!m_wide) {
        if (QtPrivate::isLatin1(text)) {
            const size_t at = m_narrow.size();
            m_narrow.resize(at + size_t(text.size()));
            std::transform(text.utf16(), text.utf16() + text.size(),
                           m_narrow.begin() + qsizetype(at), [](char16_t c) { return uchar(c); });
            return;
        }
        // The first value beyond Latin-1: the item's values so far move to UTF-16, at the same
        // places.
        m_text.assign(m_narrow.begin(), m_narrow.end());
        m_narrow.clear();
        m_wide = true;
    }
    m_text.insert(m_text.end(), text.utf16(), text.utf16() + text.size());
}

void AttributeReader::add(QStringView name, QStringView text, bool any)
{
    const quint32 key = keyFor(name);
    const auto begin = quint32(pendingUnits());
    append(text);
    m_pending.push_back(AttributeMap::Slot{key, begin, any ? qint32(text.size()) : -1});
}

void AttributeReader::add(QStringView name, QByteArrayView utf8, bool any)
{
    const quint32 key = keyFor(name);
    const auto begin = quint32(pendingUnits());
    if (!m_wide && isAsciiText(utf8)) {
        m_narrow.insert(m_narrow.end(), utf8.begin(), utf8.end());
    } else {
        QVarLengthArray<char16_t, 256> text(utf8.size());
        text.resize(utf16FromUtf8(utf8, text.data()));
        append(QStringView(text.constData(), text.size()));
    }
    const auto size = qint32(pendingUnits() - begin);
    m_pending.push_back(AttributeMap::Slot{key, begin, any ? size : -1});
}

void AttributeReader::read(QXmlStreamReader &xml, QStringView name, ChildElements children)
{
    if (FastReader *fast = FastReader::serving(xml)) {
        const FastReader::Reading reading(*fast);
        if (!fast->atStartElement()) {
            add(name, QStringView(), false);
        } else if (fast->readText(children == ChildElements::Text)) {
            add(name, fast->collected(), fast->collectedAny());
        }
        return;
    }
    // The name is taken before the text: reading moves the reader and its buffer on.
    const quint32 key = keyFor(name);
    const auto begin = quint32(pendingUnits());
    // The text is collected as readCompactText() collects it, straight into the item's block.
    bool isNull = true;
    if (xml.isStartElement()) {
        // How deep inside the element the reader stands, when its children's text is taken.
        int depth = 0;
        for (bool reading = true; reading;) {
            switch (xml.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference: {
                append(xml.text());
                isNull = false;
                break;
            }
            case QXmlStreamReader::StartElement:
                if (children == ChildElements::Text) {
                    ++depth;
                    break;
                }
                if (!xml.hasError()) {
                    xml.raiseError(QStringLiteral("Expected character data."));
                }
                reading = false;
                break;
            case QXmlStreamReader::EndElement:
                reading = depth-- > 0;
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            default:
                if (!xml.hasError()) {
                    xml.raiseError(QStringLiteral("Expected character data."));
                }
                reading = false;
                break;
            }
        }
    }
    const auto size = qint32(pendingUnits() - size_t(begin));
    m_pending.push_back(AttributeMap::Slot{key, begin, isNull ? -1 : size});
}

void AttributeReader::sortPending()
{
    // The indices are sorted, not the entries. Stable, so that of a repeated key the value read
    // last comes last and is the one kept. An item's few dozen attributes are sorted in place;
    // std::stable_sort would allocate a buffer.
    const size_t count = m_pending.size();
    m_order.resize(count);
    std::iota(m_order.begin(), m_order.end(), quint32(0));
    const QList<QString> &names = m_keys->names;
    // The names of a document rarely change after its first item: their order is kept as a rank
    // per name, so that sorting compares numbers. A document of very many names compares them.
    constexpr qsizetype RankedNames = 1024;
    if (qsizetype(m_rank.size()) != names.size() && names.size() <= RankedNames) {
        std::vector<quint32> ids(size_t(names.size()));
        std::iota(ids.begin(), ids.end(), quint32(0));
        std::sort(ids.begin(), ids.end(),
                  [&names](quint32 a, quint32 b) { return names.at(a) < names.at(b); });
        m_rank.resize(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            m_rank[ids[i]] = quint32(i);
        }
    }
    const bool ranked = qsizetype(m_rank.size()) == names.size();
    const auto keyOrder = [this, &names, ranked](quint32 a, quint32 b) {
        const quint32 keyA = m_pending[a].key;
        const quint32 keyB = m_pending[b].key;
        return ranked ? m_rank[keyA] < m_rank[keyB]
                      : keyA != keyB && names.at(keyA) < names.at(keyB);
    };
    constexpr size_t InPlace = 64;
    if (count > InPlace) {
        std::stable_sort(m_order.begin(), m_order.end(), keyOrder);
    } else {
        for (auto it = m_order.begin(); it != m_order.end(); ++it) {
            std::rotate(std::upper_bound(m_order.begin(), it, *it, keyOrder), it, it + 1);
        }
    }
    m_kept = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i + 1 == count || m_pending[m_order[i + 1]].key != m_pending[m_order[i]].key) {
            ++m_kept;
        }
    }
    m_previous.resize(count);
    for (size_t i = 0; i < count; ++i) {
        m_previous[i] = m_pending[i].key;
    }
}

AttributeMap AttributeReader::take()
{
    const size_t count = m_pending.size();
    // The order of the names depends on the names alone: an item that read the names of the
    // last one in the same order sorts as it did.
    const bool repeats = m_repeats && count == m_previous.size();
    m_repeats = true;
    AttributeMap map;
    if (count > 0) {
        if (!repeats) {
            sortPending();
        }
        fill(map);
    }
    m_pending.clear();
    // Keeps their buffers for the next item.
    m_narrow.clear();
    m_text.clear();
    m_wide = false;
    return map;
}

void AttributeReader::fill(AttributeMap &map) const
{
    const size_t count = m_pending.size();
    map.m_keys = m_keys;
    map.m_wide = m_wide;
    map.m_slots.resize(qsizetype(m_kept));
    AttributeMap::Slot *slots = map.m_slots.data();
    const qsizetype unit = m_wide ? qsizetype(sizeof(char16_t)) : 1;
    const char *values = m_wide ? reinterpret_cast<const char *>(m_text.data())
                                : reinterpret_cast<const char *>(m_narrow.data());
    if (m_kept == count) {
        // Every value is kept: they stay where they were read, in one text of their size.
        map.m_values = QByteArray(values, qsizetype(pendingUnits()) * unit);
        for (size_t i = 0; i < count; ++i) {
            slots[i] = m_pending[m_order[i]];
        }
        return;
    }
    // The kept values are copied once, in key order, into a text of their exact size.
    const auto kept = [this, count](size_t i) {
        return i + 1 == count || m_pending[m_order[i + 1]].key != m_pending[m_order[i]].key;
    };
    qsizetype total = 0;
    for (size_t i = 0; i < count; ++i) {
        if (kept(i)) {
            total += std::max(m_pending[m_order[i]].size, 0);
        }
    }
    map.m_values.reserve(total * unit);
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!kept(i)) {
            continue;
        }
        const AttributeMap::Slot &slot = m_pending[m_order[i]];
        slots[at++] = AttributeMap::Slot{slot.key, quint32(map.m_values.size() / unit), slot.size};
        if (slot.size > 0) {
            map.m_values.append(values + qsizetype(slot.begin) * unit, slot.size * unit);
        }
    }
}

} // namespace Sorvane::Internal
