#include "attributemap_p.h"

#include <algorithm>
#include <numeric>

namespace Sorvane::Internal {

namespace {
bool keyLess(const AttributeMap::Entry &entry, QStringView key)
{
    return QStringView(entry.first) < key;
}
} // namespace

QList<AttributeMap::Entry>::const_iterator AttributeMap::lowerBound(QStringView key) const
{
    return std::lower_bound(m_entries.cbegin(), m_entries.cend(), key, keyLess);
}

void AttributeMap::insert(const QString &key, const QString &value)
{
    const auto it = lowerBound(key);
    const auto index = it - m_entries.cbegin();
    if (it != m_entries.cend() && it->first == key) {
        m_entries[index].second = value;
    } else {
        m_entries.insert(index, Entry(key, value));
    }
}

QString AttributeMap::value(QStringView key) const
{
    const auto it = lowerBound(key);
    return it != m_entries.cend() && it->first == key ? it->second : QString();
}

QMap<QString, QString> AttributeMap::toMap() const
{
    QMap<QString, QString> map;
    for (const auto &[key, value] : m_entries) {
        map.insert(map.cend(), key, value);
    }
    return map;
}

QString readCompactText(QXmlStreamReader &xml)
{
    // readElementText() collects into a buffer that grows in powers of two; shrinking it after
    // costs a reallocation per element. Almost every element holds one piece of text, which is
    // taken at its size; anything else is collected as readElementText() does.
    QString text;
    if (!xml.isStartElement()) {
        return text;
    }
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
        case QXmlStreamReader::EndElement:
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

QString AttributeReader::key(QStringView name)
{
    // A raw-data string finds the name without copying it out of the reader's buffer.
    const auto found = m_keys.constFind(QString::fromRawData(name.data(), name.size()));
    if (found != m_keys.cend()) {
        return *found;
    }
    return *m_keys.insert(name.toString());
}

void AttributeReader::read(QXmlStreamReader &xml, QStringView name)
{
    // The name is taken before the text: reading moves the reader and its buffer on.
    QString attributeKey = key(name);
    m_pending.emplace_back(std::move(attributeKey), readCompactText(xml));
}

AttributeMap AttributeReader::take()
{
    // The indices are sorted, not the entries, so that no string moves. Stable, so that of a
    // repeated key the value read last comes last and is the one kept. An item's few dozen
    // attributes are sorted in place; std::stable_sort would allocate a buffer.
    const size_t count = m_pending.size();
    m_order.resize(count);
    std::iota(m_order.begin(), m_order.end(), quint32(0));
    const auto keyOrder = [this](quint32 a, quint32 b) {
        return m_pending[a].first < m_pending[b].first;
    };
    constexpr size_t InPlace = 64;
    if (count > InPlace) {
        std::stable_sort(m_order.begin(), m_order.end(), keyOrder);
    } else {
        for (auto it = m_order.begin(); it != m_order.end(); ++it) {
            std::rotate(std::upper_bound(m_order.begin(), it, *it, keyOrder), it, it + 1);
        }
    }
    AttributeMap map;
    map.m_entries.reserve(qsizetype(count));
    for (size_t i = 0; i < count; ++i) {
        AttributeMap::Entry &entry = m_pending[m_order[i]];
        if (i + 1 == count || m_pending[m_order[i + 1]].first != entry.first) {
            map.m_entries.append(std::move(entry));
        }
    }
    m_pending.clear();
    return map;
}

} // namespace Sorvane::Internal
