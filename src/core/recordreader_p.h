#ifndef SORVANE_RECORDREADER_P_H
#define SORVANE_RECORDREADER_P_H

// The one reader that every record parser uses for its children: a table of (element name,
// field, conversion) rows, read by one loop.

#include "attributemap_p.h"
#include "fastreader_p.h"
#include "lazyvalues_p.h"
#include "sorvane_global.h"
#include "timestamp_p.h"

#include <algorithm>
#include <initializer_list>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QVarLengthArray>
#include <QXmlStreamReader>
#include <type_traits>
#include <vector>

namespace Sorvane::Xml {

/// How deep a record that holds records of its own (a comment tree, say) may nest. A hostile
/// answer nested deeper ends the reading as an unreadable document does, instead of exhausting
/// the stack.
constexpr int MaxNesting = 256;

namespace Detail {
// The walk of readUntil() on the fast reader.
template<typename IsEnd, typename OnChild>
void readUntilFast(Internal::FastReader &fast, IsEnd &isEnd, OnChild &onChild)
{
    using Internal::FastReader;
    const FastReader::Reading reading(fast);
    for (;;) {
        switch (fast.next()) {
        case FastReader::StartElement:
            onChild(fast.name());
            break;
        case FastReader::EndElement:
            if (isEnd(fast.name())) {
                return;
            }
            break;
        case FastReader::Characters:
            break;
        case FastReader::Finished:
            return;
        }
    }
}
} // namespace Detail

/// Walks the document from where the reader stands: calls onChild(name) for every start tag, at
/// any depth, until an end tag whose name isEnd(name) accepts, or the end of the document.
/// onChild may consume the child (an element text read here, a nested parser) or leave it, in
/// which case its children are visited in turn.
template<typename IsEnd, typename OnChild>
void readUntil(QXmlStreamReader &xml, IsEnd &&isEnd, OnChild &&onChild)
{
    if (Internal::FastReader *fast = Internal::FastReader::serving(xml)) {
        Detail::readUntilFast(*fast, isEnd, onChild);
        return;
    }
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            onChild(xml.name());
        } else if (token == QXmlStreamReader::EndElement && isEnd(xml.name())) {
            return;
        }
    }
}

/// Walks the record element that the reader stands on: calls onChild(name) for every start tag
/// below it, at any depth, until the end tag named `element` or the end of the document. onChild
/// may consume the child (an element text read here, a nested parser) or leave it, in which case
/// its children are visited in turn.
template<typename OnChild>
void readRecord(QXmlStreamReader &xml, QStringView element, OnChild &&onChild)
{
    readUntil(
        xml, [element](QStringView name) { return name == element; },
        std::forward<OnChild>(onChild));
}

/// Passes over the element the reader stands on, its children and their text included, as
/// QXmlStreamReader::skipCurrentElement() does.
inline void skipElement(QXmlStreamReader &xml)
{
    using Internal::FastReader;
    FastReader *fast = FastReader::serving(xml);
    if (!fast) {
        xml.skipCurrentElement();
        return;
    }
    const FastReader::Reading reading(*fast);
    for (int depth = 1; depth > 0;) {
        switch (fast->next()) {
        case FastReader::StartElement:
            ++depth;
            break;
        case FastReader::EndElement:
            --depth;
            break;
        case FastReader::Characters:
            break;
        case FastReader::Finished:
            return;
        }
    }
}

/// Collects the element text, as readElementText() collects it, into `text`; returns whether
/// there was any (readElementText() gives a null string when there was none). The reader stands
/// after the end tag; a child element raises an error.
template<class Buffer> bool collectElementText(QXmlStreamReader &xml, Buffer &text)
{
    if (Internal::FastReader *fast = Internal::FastReader::serving(xml)) {
        const Internal::FastReader::Reading reading(*fast);
        if (!fast->atStartElement() || !fast->readText(false)) {
            return false;
        }
        const QByteArrayView collected = fast->collected();
        const auto at = text.size();
        text.resize(at + collected.size());
        text.resize(at + Internal::utf16FromUtf8(collected, text.data() + at));
        return fast->collectedAny();
    }
    bool any = false;
    for (bool reading = xml.isStartElement(); reading;) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: {
            const QStringView piece = xml.text();
            text.append(piece.utf16(), piece.size());
            any = any || !piece.isEmpty();
            break;
        }
        case QXmlStreamReader::EndElement:
            reading = false;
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
    return any;
}

/// Hands the element text, as readElementText() would give it, to `use` as a view and returns
/// what `use` returns: a short text is collected on the stack, so that reading a number makes no
/// string of its own. The reader stands after the end tag; a child element raises an error.
template<typename Use> auto withElementText(QXmlStreamReader &xml, Use &&use)
{
    QVarLengthArray<char16_t, 32> text;
    collectElementText(xml, text);
    return use(QStringView(text.constData(), text.size()));
}

/// The element text as a decimal int; 0 when it is not one or does not fit.
inline int readInt(QXmlStreamReader &xml)
{
    return withElementText(xml, [](QStringView text) { return text.toInt(); });
}
/// The element text as a URL, parsed in tolerant mode.
inline QUrl readUrl(QXmlStreamReader &xml)
{
    return QUrl(Internal::readCompactText(xml), QUrl::TolerantMode);
}

/// Raises an error on the reader when `depth` exceeds MaxNesting; returns whether reading may go
/// on. Records that recurse call it once per level.
SORVANE_AUTOTEST_EXPORT bool checkNesting(QXmlStreamReader &xml, int depth);

/// What a field row makes of its element's text. The closed set every record reads with; what
/// none of them fits (nested lists, trees, attributes of the element) is a hook row.
enum class Conversion {
    Text,         ///< the text as it stands
    CompactText,  ///< the same, held at its exact size (records kept by the hundred thousand)
    Int,          ///< a decimal int; 0 when it is not one or does not fit
    UInt,         ///< a decimal unsigned int; 0 when it is not one or does not fit
    Float,        ///< a float, widened to double: the precision OCS servers send
    Url,          ///< a URL in tolerant mode
    IsoDateTime,  ///< an ISO 8601 date-time as Qt reads it (no offset: local time)
    UtcTimestamp, ///< an ISO 8601 date-time with an optional offset, as a UTC instant
    IsoDate,      ///< an ISO 8601 date
};

/// The conversion a member type gets when the row names none.
template<class T> constexpr Conversion defaultConversion()
{
    using Value = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<Value, int>) {
        return Conversion::Int;
    } else if constexpr (std::is_same_v<Value, uint>) {
        return Conversion::UInt;
    } else if constexpr (std::is_same_v<Value, double>) {
        return Conversion::Float;
    } else if constexpr (std::is_same_v<Value, QUrl> || std::is_same_v<Value, Internal::LazyUrl>) {
        return Conversion::Url;
    } else if constexpr (std::is_same_v<Value, QDateTime> ||
                         std::is_same_v<Value, Internal::LazyDateTime>) {
        return Conversion::IsoDateTime;
    } else if constexpr (std::is_same_v<Value, QDate>) {
        return Conversion::IsoDate;
    } else {
        return Conversion::Text;
    }
}

/// The text converted as a row's conversion converts an element's text.
template<Conversion How> auto fromText(const QString &text)
{
    if constexpr (How == Conversion::Text || How == Conversion::CompactText) {
        return text;
    } else if constexpr (How == Conversion::Int) {
        return text.toInt();
    } else if constexpr (How == Conversion::UInt) {
        return text.toUInt();
    } else if constexpr (How == Conversion::Float) {
        return double(text.toFloat());
    } else if constexpr (How == Conversion::Url) {
        return QUrl(text, QUrl::TolerantMode);
    } else if constexpr (How == Conversion::IsoDateTime) {
        return QDateTime::fromString(text, Qt::ISODate);
    } else if constexpr (How == Conversion::UtcTimestamp) {
        return readUtcTimestamp(text);
    } else {
        static_assert(How == Conversion::IsoDate);
        return QDate::fromString(text, Qt::ISODate);
    }
}

/// The element's text converted; the reader stands after the element's end tag.
template<Conversion How> auto convert(QXmlStreamReader &xml)
{
    if constexpr (How == Conversion::CompactText) {
        return Internal::readCompactText(xml);
    } else if constexpr (How == Conversion::Int) {
        return readInt(xml);
    } else if constexpr (How == Conversion::UInt) {
        return withElementText(xml, [](QStringView text) { return text.toUInt(); });
    } else if constexpr (How == Conversion::Float) {
        return withElementText(xml, [](QStringView text) { return double(text.toFloat()); });
    } else {
        return fromText<How>(Internal::readCompactText(xml));
    }
}

/// An element as a text row reads it: its text, collected as readElementText() collects it, and
/// the attributes of its start tag. Whichever reader read the document, the row sees the same.
/// Qt's reader gives the text in UTF-16, the fast reader in UTF-8; a row asks for the form it
/// keeps, so that the text is converted once, or not at all for a number.
class Element
{
public:
    using Lookup = QStringView (*)(const void *source, QLatin1String name);
    Element(QStringView text, bool any, Lookup lookup, const void *source)
        : m_text(text), m_lookup(lookup), m_source(source), m_any(any)
    {}
    Element(QByteArrayView utf8, bool any, Lookup lookup, const void *source)
        : m_utf8(utf8), m_lookup(lookup), m_source(source), m_any(any), m_isUtf8(true)
    {}
    Element(const Element &) = delete;
    Element &operator=(const Element &) = delete;

    /// The text; valid as long as the element.
    QStringView text() const
    {
        if (m_isUtf8 && !m_converted) {
            m_wide.resize(m_utf8.size());
            m_wide.resize(Internal::utf16FromUtf8(m_utf8, m_wide.data()));
            m_text = QStringView(m_wide.constData(), m_wide.size());
            m_converted = true;
        }
        return m_text;
    }
    /// The text as readElementText() gives it: a null string for an element without text. Held
    /// at its exact size.
    QString string() const
    {
        if (!m_any) {
            return QString();
        }
        if (!m_isUtf8) {
            return m_text.toString();
        }
        QString text = Internal::stringFromUtf8(m_utf8);
        if (text.capacity() > text.size()) {
            text.squeeze();
        }
        return text;
    }
    /// The text as a decimal int, as QStringView::toInt() reads it.
    int toInt() const { return m_isUtf8 ? Internal::intFromUtf8(m_utf8) : m_text.toInt(); }
    /// The text as a decimal unsigned int, as QStringView::toUInt() reads it.
    uint toUInt() const { return m_isUtf8 ? Internal::uintFromUtf8(m_utf8) : m_text.toUInt(); }
    /// The text as a float widened to double, as QStringView::toFloat() reads it.
    double toFloat() const
    {
        return m_isUtf8 ? Internal::floatFromUtf8(m_utf8) : double(m_text.toFloat());
    }
    /// The value of the attribute without prefix of that name; a null view when there is none.
    QStringView attribute(QLatin1String name) const { return m_lookup(m_source, name); }

private:
    mutable QStringView m_text;
    QByteArrayView m_utf8;
    Lookup m_lookup;
    const void *m_source;
    mutable QVarLengthArray<char16_t, 64> m_wide;
    bool m_any;
    bool m_isUtf8 = false;
    mutable bool m_converted = false;
};

/// One row of a record's field table: the child element's name and what reading it does to the
/// record's private data. A row that reads the element's text alone has `text`, which every
/// reader of the document can serve; `read` is what it does on a QXmlStreamReader (null for a
/// row of `text` alone). A row of `read` alone reads only with Qt's reader.
template<class Record> struct Field
{
    using Reader = void (*)(QXmlStreamReader &xml, Record &record);
    using TextReader = void (*)(const Element &element, Record &record);
    QLatin1String element;
    Reader read;
    TextReader text = nullptr;
    /// Whether the text of the elements inside it counts (treeField()).
    bool tree = false;
};

namespace Detail {
template<class M> struct MemberOf;
template<class C, class T> struct MemberOf<T C::*>
{
    using Class = C;
    using Type = T;
};
template<class T> struct IsList : std::false_type
{
};
template<class T> struct IsList<QList<T>> : std::true_type
{
    using Element = T;
};
template<class T> constexpr Conversion defaultFor()
{
    if constexpr (IsList<T>::value) {
        return defaultConversion<typename IsList<T>::Element>();
    } else {
        return defaultConversion<T>();
    }
}
} // namespace Detail

/// The element's text with the text of the elements inside it, in document order, held at its
/// exact size; the reader stands after the element's end tag.
inline QString readTreeText(QXmlStreamReader &xml)
{
    return Internal::readCompactText(xml, Internal::ChildElements::Text);
}

namespace Detail {
/// The element's text converted as convert<How>() converts it on Qt's reader.
template<Conversion How> auto convertElement(const Element &element)
{
    if constexpr (How == Conversion::Int) {
        return element.toInt();
    } else if constexpr (How == Conversion::UInt) {
        return element.toUInt();
    } else if constexpr (How == Conversion::Float) {
        return element.toFloat();
    } else {
        return fromText<How>(element.string());
    }
}

/// What a member holds per element: the member's type, or the entry type of a QList member.
template<class T> struct Stored
{
    using Type = T;
};
template<class T> struct Stored<QList<T>>
{
    using Type = T;
};
template<auto Member>
using StoredType = typename Stored<typename MemberOf<decltype(Member)>::Type>::Type;

/// Whether the row keeps the text (or the fields of a local date-time) for the member to convert
/// when it is asked for: a lazy member of the conversion it stands for.
template<class Target, Conversion How> constexpr bool keepsText()
{
    return (std::is_same_v<Target, Internal::LazyUrl> && How == Conversion::Url) ||
           (std::is_same_v<Target, Internal::LazyDateTime> && How == Conversion::IsoDateTime);
}

/// The lazy form of the text, giving the value fromText<How>() gives.
template<class Target> Target keptText(QString text)
{
    if constexpr (std::is_same_v<Target, Internal::LazyUrl>) {
        return Internal::LazyUrl::fromText(std::move(text));
    } else {
        return Internal::LazyDateTime::fromIsoText(text);
    }
}

template<auto Member, class Value>
void store(typename MemberOf<decltype(Member)>::Class &record, Value &&value)
{
    if constexpr (IsList<typename MemberOf<decltype(Member)>::Type>::value) {
        (record.*Member).append(std::forward<Value>(value));
    } else {
        record.*Member = std::forward<Value>(value);
    }
}

/// A row that stores the element's converted text in the member (one entry per element for a
/// QList member); `Tree` takes the text of the elements inside it too.
template<auto Member, Conversion How, bool Tree>
Field<typename MemberOf<decltype(Member)>::Class> storingRow(const char *element)
{
    using Record = typename MemberOf<decltype(Member)>::Class;
    using Target = StoredType<Member>;
    if constexpr (keepsText<Target, How>()) {
        return {QLatin1String(element),
                [](QXmlStreamReader &xml, Record &record) {
                    store<Member>(record, keptText<Target>(Tree ? readTreeText(xml)
                                                                : Internal::readCompactText(xml)));
                },
                [](const Element &text, Record &record) {
                    if constexpr (std::is_same_v<Target, Internal::LazyDateTime>) {
                        // Read from the view: the fields are all it keeps.
                        store<Member>(record, Internal::LazyDateTime::fromIsoText(text.text()));
                    } else {
                        store<Member>(record, keptText<Target>(text.string()));
                    }
                },
                Tree};
    }
    return {QLatin1String(element),
            [](QXmlStreamReader &xml, Record &record) {
                if constexpr (Tree) {
                    store<Member>(record, fromText<How>(readTreeText(xml)));
                } else {
                    store<Member>(record, convert<How>(xml));
                }
            },
            // The element holds the text of the elements inside it already when the row is a
            // tree row: a number is read from it without a string of its own.
            [](const Element &text, Record &record) {
                store<Member>(record, convertElement<How>(text));
            },
            Tree};
}
} // namespace Detail

/// A row that stores the converted text in the member; a QList member gets one entry per element.
/// The conversion follows from the member's type unless the row names one.
template<auto Member,
         Conversion How = Detail::defaultFor<typename Detail::MemberOf<decltype(Member)>::Type>()>
Field<typename Detail::MemberOf<decltype(Member)>::Class> field(const char *element)
{
    return Detail::storingRow<Member, How, false>(element);
}

/// A row like field() whose element may hold elements of its own: their text is taken, in
/// document order, where field() would end the document with an error (and lose every record
/// after it).
template<auto Member,
         Conversion How = Detail::defaultFor<typename Detail::MemberOf<decltype(Member)>::Type>()>
Field<typename Detail::MemberOf<decltype(Member)>::Class> treeField(const char *element)
{
    return Detail::storingRow<Member, How, true>(element);
}

/// A row with a reader of its own, for what the conversions do not cover (lists, trees). It reads
/// only through the readers of this file, readCompactText() and AttributeReader, which every
/// reader of the document serves; one that reads the QXmlStreamReader itself leaves the record to
/// Qt's reader. Prefer textHook() where the element's text and attributes are all it needs.
template<class Record>
Field<Record> hook(const char *element, typename Field<Record>::Reader reader)
{
    return {QLatin1String(element), reader};
}

/// A row with a reader of its own that needs only the element's text (and its attributes), read
/// as field() reads it: a child element is an error of the document.
template<class Record>
Field<Record> textHook(const char *element, typename Field<Record>::TextReader reader)
{
    return {QLatin1String(element), nullptr, reader};
}

/// The same as textHook().
template<class Record>
Field<Record> hook(const char *element, typename Field<Record>::TextReader reader)
{
    return textHook<Record>(element, reader);
}

/// A record's field table. Built once per record type, as a function-local static.
template<class Record> class FieldTable
{
public:
    FieldTable(std::initializer_list<Field<Record>> rows) : m_rows(rows)
    {
        // The rows in order of their names' length, the table's order kept among rows of one
        // length (the first row of a name is the one that reads it).
        qsizetype longest = 0;
        for (const Field<Record> &row : m_rows) {
            longest = std::max(longest, row.element.size());
        }
        m_start.assign(size_t(longest) + 2, 0);
        for (const Field<Record> &row : m_rows) {
            ++m_start[size_t(row.element.size()) + 1];
        }
        for (size_t i = 1; i < m_start.size(); ++i) {
            m_start[i] += m_start[i - 1];
        }
        std::vector<quint16> next(m_start.begin(), m_start.end() - 1);
        m_byLength.resize(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i) {
            m_byLength[next[size_t(m_rows[i].element.size())]++] = quint16(i);
        }
    }

    const Field<Record> *find(QStringView name) const
    {
        // Most children of a record are named by no row: the length and the first letter rule
        // out nearly every row without a call to compare the strings.
        const auto size = size_t(name.size());
        if (size == 0 || size + 1 >= m_start.size()) {
            return nullptr;
        }
        const char16_t first = name.front().unicode();
        for (quint16 i = m_start[size], end = m_start[size + 1]; i < end; ++i) {
            const Field<Record> &row = m_rows[m_byLength[i]];
            if (row.element.front().unicode() == first && name == row.element) {
                return &row;
            }
        }
        return nullptr;
    }

private:
    std::vector<Field<Record>> m_rows;
    /// The rows whose names have the length n are m_byLength[m_start[n] .. m_start[n + 1]).
    std::vector<quint16> m_start;
    std::vector<quint16> m_byLength;
};

/// What readFields() does with a child that no row names: leaves it, its children being visited
/// in turn.
struct IgnoreOthers
{
    void operator()(QStringView) const {}
};

/// What readFields() does with a child that no row names: reads it as an attribute of the record.
struct IntoAttributes
{
    Internal::AttributeReader &reader;
    Internal::ChildElements children = Internal::ChildElements::Error;
};

namespace Detail {
template<class Record>
void readTextRow(QXmlStreamReader &xml, const Field<Record> &row, Record &record)
{
    // The attributes first: reading the text moves the reader past them.
    const QXmlStreamAttributes attributes = xml.attributes();
    QVarLengthArray<char16_t, 32> text;
    const bool any = collectElementText(xml, text);
    const auto lookup = [](const void *source, QLatin1String name) {
        return static_cast<const QXmlStreamAttributes *>(source)->value(name);
    };
    row.text(Element(QStringView(text.constData(), text.size()), any, lookup, &attributes), record);
}

// The same reading on the fast reader. A row of `read` alone and onOther get the stand-in `xml`,
// whose reading (the readers of this file, readCompactText(), AttributeReader) is served here;
// one that reads the stand-in itself is found after the record, which Qt's reader then reads.
template<class Record, typename OnOther>
void readFieldsFast(Internal::FastReader &fast, QXmlStreamReader &xml, QStringView element,
                    Record &record, const FieldTable<Record> &table, OnOther &onOther)
{
    using Others = std::decay_t<OnOther>;
    using Internal::FastReader;
    constexpr bool intoAttributes = std::is_same_v<Others, IntoAttributes>;
    // A reading given up here makes the walk's next token its last.
    const auto onChild = [&](QStringView name) {
        if (const Field<Record> *row = table.find(name)) {
            if (!row->text) {
                row->read(xml, record);
                return;
            }
            fast.keepAttributes();
            if (fast.readText(row->tree)) {
                row->text(Element(fast.collected(), fast.collectedAny(), &FastReader::keptAttribute,
                                  &fast),
                          record);
            }
        } else if constexpr (intoAttributes) {
            if (fast.readText(onOther.children == Internal::ChildElements::Text)) {
                onOther.reader.add(name, fast.collected(), fast.collectedAny());
            }
        } else if constexpr (!std::is_same_v<Others, IgnoreOthers>) {
            onOther(name);
        }
    };
    const auto isEnd = [element](QStringView name) { return name == element; };
    readUntilFast(fast, isEnd, onChild);
}
} // namespace Detail

/// Reads the record element the reader stands on into `record` through the table. A child that no
/// row names goes to onOther(name), which may consume it or leave it (its children are then
/// visited in turn); IgnoreOthers and IntoAttributes are the two forms every reader serves.
template<class Record, typename OnOther>
void readFields(QXmlStreamReader &xml, QStringView element, Record &record,
                const FieldTable<Record> &table, OnOther &&onOther)
{
    if (Internal::FastReader *fast = Internal::FastReader::serving(xml)) {
        Detail::readFieldsFast(*fast, xml, element, record, table, onOther);
        return;
    }
    readRecord(xml, element, [&](QStringView name) {
        if (const Field<Record> *row = table.find(name)) {
            if (row->read) {
                row->read(xml, record);
            } else {
                Detail::readTextRow(xml, *row, record);
            }
        } else if constexpr (std::is_same_v<std::decay_t<OnOther>, IntoAttributes>) {
            onOther.reader.read(xml, name, onOther.children);
        } else {
            onOther(name);
        }
    });
}

/// The same, leaving every child that no row names.
template<class Record>
void readFields(QXmlStreamReader &xml, QStringView element, Record &record,
                const FieldTable<Record> &table)
{
    readFields(xml, element, record, table, IgnoreOthers{});
}

} // namespace Sorvane::Xml

#endif
