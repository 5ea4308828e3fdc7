#include "attributemap_p.h"
#include "fastreader_p.h"

#include <algorithm>
#include <numeric>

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

QStringView AttributeMap::valueViewAt(qsizetype i) const
{
    const Slot &slot = m_slots.at(i);
    return slot.size < 0 ? QStringView() : QStringView(m_values).mid(slot.begin, slot.size);
}

QString AttributeMap::valueAt(qsizetype i) const
{
    const Slot &slot = m_slots.at(i);
    if (slot.size < 0) {
        return QString();
    }
    return slot.size == 0 ? QStringLiteral("") : valueViewAt(i).toString();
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
            add(m_slots.at(i).key, valueViewAt(i), m_slots.at(i).size < 0);
        }
    }
    m_slots = std::move(slots);
    m_values = std::move(values);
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
            text = fast->collected().toString();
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

void AttributeReader::add(QStringView name, QStringView text, bool any)
{
    const quint32 key = keyFor(name);
    const auto begin = quint32(m_text.size());
    m_text.insert(m_text.end(), text.utf16(), text.utf16() + text.size());
    m_pending.push_back(AttributeMap::Slot{key, begin, any ? qint32(text.size()) : -1});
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
    const auto begin = quint32(m_text.size());
    // The text is collected as readCompactText() collects it, straight into the item's block.
    bool isNull = true;
    if (xml.isStartElement()) {
        // How deep inside the element the reader stands, when its children's text is taken.
        int depth = 0;
        for (bool reading = true; reading;) {
            switch (xml.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference: {
                const QStringView piece = xml.text();
                m_text.insert(m_text.end(), piece.utf16(), piece.utf16() + piece.size());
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
    const auto size = qint32(m_text.size() - size_t(begin));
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
    if (count == 0) {
        m_text.clear();
        return map;
    }
    if (!repeats) {
        sortPending();
    }
    map.m_keys = m_keys;
    map.m_slots.resize(qsizetype(m_kept));
    AttributeMap::Slot *slots = map.m_slots.data();
    const QStringView text(m_text.data(), qsizetype(m_text.size()));
    if (m_kept == count) {
        // Every value is kept: they stay where they were read, in one text of their size.
        map.m_values = text.toString();
        for (size_t i = 0; i < count; ++i) {
            slots[i] = m_pending[m_order[i]];
        }
    } else {
        // The kept values are copied once, in key order, into a text of their exact size.
        qsizetype total = 0;
        for (size_t i = 0; i < count; ++i) {
            const AttributeMap::Slot &slot = m_pending[m_order[i]];
            if (i + 1 == count || m_pending[m_order[i + 1]].key != slot.key) {
                total += std::max(slot.size, 0);
            }
        }
        map.m_values.reserve(total);
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i) {
            const AttributeMap::Slot &slot = m_pending[m_order[i]];
            if (i + 1 == count || m_pending[m_order[i + 1]].key != slot.key) {
                slots[kept++] =
                    AttributeMap::Slot{slot.key, quint32(map.m_values.size()), slot.size};
                if (slot.size > 0) {
                    map.m_values += text.mid(slot.begin, slot.size);
                }
            }
        }
    }
    m_pending.clear();
    // Keeps its buffer for the next item.
    m_text.clear();
    return map;
}

} // namespace Sorvane::Internal
