#ifndef SORVANE_ATTRIBUTEMAP_P_H
#define SORVANE_ATTRIBUTEMAP_P_H

// The open attribute maps of the records (every element that no field claims, keyed by element
// name) and the reader that fills them.

#include "sorvane_global.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QByteArrayView>
#include <QDebug>
#include <QExplicitlySharedDataPointer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSharedData>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>
#include <vector>

namespace Sorvane::Internal {

/// The element names of one document, each held once; the maps of its items refer to them by
/// index. A table that a map refers to is never changed: a reader that meets a new name while
/// maps share its table continues on a copy.
class AttributeKeys : public QSharedData
{
public:
    QList<QString> names;
    QHash<QString, quint32> ids;

    quint32 id(QStringView name);
};

/// Element names to texts, sorted by key (compared as UTF-16, as QMap does). A store's item
/// carries some thirty of them: each entry is a key index into the document's name table and a
/// range of one text that holds all the values of the item, so an item costs two allocations
/// beyond its texts instead of one string per key and value. That text is held in Latin-1 when
/// every value fits, as nearly every store's do: half the bytes of UTF-16.
class SORVANE_AUTOTEST_EXPORT AttributeMap
{
public:
    /// Replaces the value of an existing key.
    void insert(const QString &key, const QString &value);
    /// The value, or a null string for an absent key.
    QString value(QStringView key) const;
    QMap<QString, QString> toMap() const;

    friend bool operator==(const AttributeMap &a, const AttributeMap &b) { return a.equals(b); }
    friend bool operator!=(const AttributeMap &a, const AttributeMap &b) { return !a.equals(b); }
    friend QDebug operator<<(QDebug debug, const AttributeMap &map) { return debug << map.toMap(); }

    /// Calls onEntry(key, value) (a view and the value() of the key) for every key that starts
    /// with the prefix, in key order.
    template<typename OnEntry> void forEachWithPrefix(QStringView prefix, OnEntry &&onEntry) const
    {
        for (qsizetype i = lowerBound(prefix); i < m_slots.size(); ++i) {
            const QStringView key = keyAt(i);
            if (!key.startsWith(prefix)) {
                break;
            }
            onEntry(key, valueAt(i));
        }
    }

private:
    friend class AttributeReader;

    struct Slot
    {
        quint32 key;
        quint32 begin;
        /// -1 for a null value.
        qint32 size;
    };

    bool equals(const AttributeMap &other) const;
    qsizetype lowerBound(QStringView key) const;
    QStringView keyAt(qsizetype i) const { return m_keys->names.at(m_slots.at(i).key); }
    QString valueAt(qsizetype i) const;
    QAnyStringView valueViewAt(qsizetype i) const;

    QExplicitlySharedDataPointer<AttributeKeys> m_keys;
    QList<Slot> m_slots;
    /// The values, one after another: Latin-1 bytes, or UTF-16 units when m_wide.
    QByteArray m_values;
    bool m_wide = false;
};

/// What reading an element's text does with elements inside it: an error of the document (the
/// protocol's texts have none), or their text, in document order, for the records whose servers
/// send structure where a text belongs (a city as "<city><name>...</name></city>").
enum class ChildElements { Error, Text };

/// The element text, held at its exact size: the reader grows a text as it collects it, and a
/// record keeps what it reads for its lifetime.
SORVANE_AUTOTEST_EXPORT QString readCompactText(QXmlStreamReader &xml,
                                                ChildElements children = ChildElements::Error);

/// Reads the open attributes of the records of one document. The keys repeat the same element
/// names item after item, so each name is held once per document and shared by index; the
/// values of one item are collected into one text.
class SORVANE_AUTOTEST_EXPORT AttributeReader
{
public:
    AttributeReader();
    ~AttributeReader();

    /// Reads the text of the element the reader stands on as the attribute `name`. `name` may
    /// point into the reader's buffer.
    void read(QXmlStreamReader &xml, QStringView name,
              ChildElements children = ChildElements::Error);
    /// Takes `text` as the attribute `name`, as read() takes the text it collects; `any` says
    /// whether the element had any text (a null value when not).
    void add(QStringView name, QStringView text, bool any);
    /// The same for a UTF-8 text.
    void add(QStringView name, QByteArrayView utf8, bool any);
    /// The attributes read since the last call; of a repeated key the last value stays.
    AttributeMap take();

private:
    /// The key of the next entry, named `name`.
    quint32 keyFor(QStringView name);
    /// Sorts the pending entries into m_order and makes them the sequence to expect.
    void sortPending();
    /// Makes the map of the pending entries, sorted.
    void fill(AttributeMap &map) const;
    /// Appends to the pending values; how many units they hold.
    void append(QStringView text);
    size_t pendingUnits() const { return m_wide ? m_text.size() : m_narrow.size(); }

    QExplicitlySharedDataPointer<AttributeKeys> m_keys;
    std::vector<AttributeMap::Slot> m_pending;
    /// The values of the pending entries, one after another, in Latin-1 until one does not fit
    /// (m_wide), then in UTF-16 (m_text); reused item after item.
    std::vector<uchar> m_narrow;
    std::vector<char16_t> m_text;
    bool m_wide = false;
    /// The order of m_pending by key, kept to reuse its buffer item after item.
    std::vector<quint32> m_order;
    /// The place of each name of m_keys in UTF-16 order; valid while it has as many entries.
    std::vector<quint32> m_rank;
    /// The keys of the last item taken, in the order read. Items of one document repeat their
    /// names in one order: the next name is looked for there before the table is asked, and an
    /// item that repeats the sequence whole reuses its order (m_order, m_kept).
    std::vector<quint32> m_previous;
    /// How many entries of that order are kept (a repeated key keeps its last value only).
    size_t m_kept = 0;
    /// Whether the pending entries so far repeat m_previous.
    bool m_repeats = true;
};

} // namespace Sorvane::Internal

#endif
