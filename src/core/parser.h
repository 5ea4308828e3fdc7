#ifndef SORVANE_PARSER_H
#define SORVANE_PARSER_H

#include "metadata.h"
#include "sorvane_global.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace Sorvane {

namespace Internal {
// Non-template pieces of Parser<T>, kept in the library.
SORVANE_EXPORT void readMetaSection(QXmlStreamReader &xml, Metadata &metadata);
SORVANE_EXPORT void warnMetaError(const QXmlStreamReader &xml);
SORVANE_EXPORT void warnParseError(const QXmlStreamReader &xml, const QString &document);
SORVANE_EXPORT void warnParseListError(const QXmlStreamReader &xml, const QString &document);
} // namespace Internal

/// Reads an OCS answer into records of type T and the answer's Metadata. Every record type has a
/// nested T::Parser that names the record's elements and reads one of them.
template<class T> class Parser
{
public:
    virtual ~Parser() = default;

    /// The last record element of the document, wherever it stands; a default T when none.
    T parse(const QString &xml);
    /// The record elements inside "data", in document order.
    QList<T> parseList(const QString &xml);
    /// What the "meta" sections of the last document read put into this parser.
    Metadata metadata() const { return m_metadata; }
    /// Reads the "meta" section the reader has just entered.
    void parseMetadataXml(QXmlStreamReader &xml);

    /// The names of the elements that hold one record.
    virtual QStringList xmlElement() const = 0;
    /// Reads one record; called on the record element's start tag, returns after its end tag.
    virtual T parseXml(QXmlStreamReader &xml) = 0;

private:
    Metadata m_metadata;
};

template<class T> void Parser<T>::parseMetadataXml(QXmlStreamReader &xml)
{
    Internal::readMetaSection(xml, m_metadata);
    if (xml.hasError()) {
        Internal::warnMetaError(xml);
    }
}

template<class T> T Parser<T>::parse(const QString &xml)
{
    const QStringList elements = xmlElement();
    T item;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (reader.name() == QLatin1String("meta")) {
            parseMetadataXml(reader);
        } else if (elements.contains(reader.name())) {
            item = parseXml(reader);
        }
    }
    if (reader.hasError()) {
        Internal::warnParseError(reader, xml);
    }
    return item;
}

template<class T> QList<T> Parser<T>::parseList(const QString &xml)
{
    const QStringList elements = xmlElement();
    QList<T> items;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (reader.name() == QLatin1String("data")) {
            while (!reader.atEnd()) {
                const auto token = reader.readNext();
                if (token == QXmlStreamReader::StartElement) {
                    if (elements.contains(reader.name())) {
                        items.append(parseXml(reader));
                    }
                } else if (token == QXmlStreamReader::EndElement &&
                           reader.name() == QLatin1String("data")) {
                    break;
                }
            }
        } else if (reader.name() == QLatin1String("meta")) {
            parseMetadataXml(reader);
        }
    }
    if (reader.hasError()) {
        Internal::warnParseListError(reader, xml);
    }
    return items;
}

namespace Internal {
/// Reads one record with T::Parser and hands the answer's metadata to the job.
template<class T> T parseItem(const QString &xml, Metadata &metadata)
{
    typename T::Parser parser;
    T item = parser.parse(xml);
    metadata = parser.metadata();
    return item;
}
} // namespace Internal

} // namespace Sorvane

#endif
