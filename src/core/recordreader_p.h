#ifndef SORVANE_RECORDREADER_P_H
#define SORVANE_RECORDREADER_P_H

// The one reader that every record parser uses for its children: a table of (element name,
// field, conversion) rows, read by one loop.

#include "attributemap_p.h"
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

/// Walks the record element that the reader stands on: calls onChild(name) for every start tag
/// below it, at any depth, until the end tag named `element` or the end of the document. onChild
/// may consume the child (readElementText(), a nested parser) or leave it, in which case its
/// children are visited in turn.
template<typename OnChild>
void readRecord(QXmlStreamReader &xml, QStringView element, OnChild &&onChild)
{
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            onChild(xml.name());
        } else if (token == QXmlStreamReader::EndElement && xml.name() == element) {
            return;
        }
    }
}

/// Hands the element text, as readElementText() would give it, to `use` as a view and returns
/// what `use` returns: a short text is collected on the stack, so that reading a number makes no
/// string of its own. The reader stands after the end tag; a child element raises an error.
template<typename Use> auto withElementText(QXmlStreamReader &xml, Use &&use)
{
    QVarLengthArray<char16_t, 32> text;
    for (bool reading = xml.isStartElement(); reading;) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: {
            const QStringView piece = xml.text();
            text.append(piece.utf16(), piece.size());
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
/// The element text as an ISO 8601 date-time, unchanged.
inline QDateTime readIsoDateTime(QXmlStreamReader &xml)
{
    return QDateTime::fromString(xml.readElementText(), Qt::ISODate);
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
    } else if constexpr (std::is_same_v<Value, QUrl>) {
        return Conversion::Url;
    } else if constexpr (std::is_same_v<Value, QDateTime>) {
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
        return fromText<How>(xml.readElementText());
    }
}

/// One row of a record's field table: the child element's name and what reading it does to the
/// record's private data.
template<class Record> struct Field
{
    using Reader = void (*)(QXmlStreamReader &xml, Record &record);
    QLatin1String element;
    Reader read;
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
/// A row that stores the element's converted text in the member (one entry per element for a
/// QList member); `Tree` takes the text of the elements inside it too.
template<auto Member, Conversion How, bool Tree>
Field<typename MemberOf<decltype(Member)>::Class> storingRow(const char *element)
{
    using Record = typename MemberOf<decltype(Member)>::Class;
    using Type = typename MemberOf<decltype(Member)>::Type;
    return {QLatin1String(element), [](QXmlStreamReader &xml, Record &record) {
                auto value = [&xml] {
                    if constexpr (Tree) {
                        return fromText<How>(readTreeText(xml));
                    } else {
                        return convert<How>(xml);
                    }
                };
                if constexpr (IsList<Type>::value) {
                    (record.*Member).append(value());
                } else {
                    record.*Member = value();
                }
            }};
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

/// A row with a reader of its own, for what the conversions do not cover.
template<class Record>
Field<Record> hook(const char *element, typename Field<Record>::Reader reader)
{
    return {QLatin1String(element), reader};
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

/// Reads the record element the reader stands on into `record` through the table. A child that no
/// row names goes to onOther(name), which may consume it or leave it (its children are then
/// visited in turn).
template<class Record, typename OnOther>
void readFields(QXmlStreamReader &xml, QStringView element, Record &record,
                const FieldTable<Record> &table, OnOther &&onOther)
{
    readRecord(xml, element, [&](QStringView name) {
        if (const Field<Record> *row = table.find(name)) {
            row->read(xml, record);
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
    readFields(xml, element, record, table, [](QStringView) {});
}

} // namespace Sorvane::Xml

#endif
