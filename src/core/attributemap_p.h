#ifndef SORVANE_ATTRIBUTEMAP_P_H
#define SORVANE_ATTRIBUTEMAP_P_H

// The open attribute maps of the records (every element that no field claims, keyed by element
// name) and the reader that fills them.

#include "sorvane_global.h"

#include <QDebug>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>
#include <utility>
#include <vector>

namespace Sorvane::Internal {

/// Element names to texts, kept as one array sorted by key (compared as UTF-16, as QMap does).
/// A store's item carries some thirty of them: a tree node per entry would cost more heap than
/// the texts themselves.
class SORVANE_AUTOTEST_EXPORT AttributeMap
{
public:
    using Entry = std::pair<QString, QString>;

    /// Replaces the value of an existing key.
    void insert(const QString &key, const QString &value);
    /// The value, or a null string for an absent key.
    QString value(QStringView key) const;
    QMap<QString, QString> toMap() const;

    friend bool operator==(const AttributeMap &a, const AttributeMap &b)
    {
        return a.m_entries == b.m_entries;
    }
    friend QDebug operator<<(QDebug debug, const AttributeMap &map) { return debug << map.toMap(); }

    /// Calls onEntry(key, value) for every key that starts with the prefix, in key order.
    template<typename OnEntry> void forEachWithPrefix(QStringView prefix, OnEntry &&onEntry) const
    {
        for (auto it = lowerBound(prefix); it != m_entries.cend() && it->first.startsWith(prefix);
             ++it) {
            onEntry(QStringView(it->first), it->second);
        }
    }

private:
    friend class AttributeReader;
    QList<Entry>::const_iterator lowerBound(QStringView key) const;

    QList<Entry> m_entries;
};

/// The element text, held at its exact size: the reader grows a text as it collects it, and a
/// record keeps what it reads for its lifetime.
SORVANE_AUTOTEST_EXPORT QString readCompactText(QXmlStreamReader &xml);

/// Reads the open attributes of the records of one document. The keys repeat the same element
/// names item after item, so each name is allocated once per document and shared; each value is
/// held at its exact size.
class SORVANE_AUTOTEST_EXPORT AttributeReader
{
public:
    /// Reads the text of the element the reader stands on as the attribute `name`. `name` may
    /// point into the reader's buffer.
    void read(QXmlStreamReader &xml, QStringView name);
    /// The attributes read since the last call; of a repeated key the last value stays.
    AttributeMap take();

private:
    QString key(QStringView name);

    QSet<QString> m_keys;
    std::vector<AttributeMap::Entry> m_pending;
    /// The order of m_pending by key, kept to reuse its buffer item after item.
    std::vector<quint32> m_order;
};

} // namespace Sorvane::Internal

#endif
