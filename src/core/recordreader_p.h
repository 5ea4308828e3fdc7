#ifndef SORVANE_RECORDREADER_P_H
#define SORVANE_RECORDREADER_P_H

// The one reader that every record parser uses for its children.

#include "sorvane_global.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QXmlStreamReader>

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

/// The element text as a decimal int; 0 when it is not one or does not fit.
inline int readInt(QXmlStreamReader &xml) { return xml.readElementText().toInt(); }
/// The element text as a URL, parsed in tolerant mode.
inline QUrl readUrl(QXmlStreamReader &xml)
{
    return QUrl(xml.readElementText(), QUrl::TolerantMode);
}
/// The element text as an ISO 8601 date-time, unchanged.
inline QDateTime readIsoDateTime(QXmlStreamReader &xml)
{
    return QDateTime::fromString(xml.readElementText(), Qt::ISODate);
}

/// Raises an error on the reader when `depth` exceeds MaxNesting; returns whether reading may go
/// on. Records that recurse call it once per level.
SORVANE_AUTOTEST_EXPORT bool checkNesting(QXmlStreamReader &xml, int depth);

} // namespace Sorvane::Xml

#endif
