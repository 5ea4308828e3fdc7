#ifndef SORVANE_PARSER_H
#define SORVANE_PARSER_H

#include "metadata.h"
#include "sorvane_global.h"

#include <atomic>
#include <optional>
#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <type_traits>
#include <utility>

namespace Sorvane {

namespace Internal {
// Non-template pieces of Parser<T>, kept in the library.
/// Reads the "meta" section the reader has just entered; `totalItemsRead`, when given, is set
/// when the section holds "totalitems".
SORVANE_EXPORT void readMetaSection(QXmlStreamReader &xml, Metadata &metadata,
                                    bool *totalItemsRead = nullptr);
SORVANE_EXPORT void warnMetaError(const QXmlStreamReader &xml);
SORVANE_EXPORT void warnParseError(const QXmlStreamReader &xml, const QString &document);
SORVANE_EXPORT void warnParseListError(const QXmlStreamReader &xml, const QString &document);

/// What the reading of one answer has seen of its envelope, and the outcome it decides: Success
/// for a "statuscode" of 100, or for the older form without a "meta" section whose top-level
/// "status" is "ok"; StatusError for every other answer and for one cut short (an XML error
/// anywhere but after a complete "data" section, with nothing but the root still open).
class SORVANE_EXPORT Envelope
{
public:
    /// At a start tag that no section reader takes; reads the older form's top-level "status"
    /// and "message".
    void startElement(QXmlStreamReader &xml);
    void endElement(QStringView name)
    {
        --m_depth;
        if (name == QLatin1String("data") && m_openData > 0) {
            --m_openData;
            m_dataComplete = true;
        }
    }
    /// After a section reader (the "meta" section, a record) returned.
    void sectionRead(const QXmlStreamReader &xml)
    {
        m_brokenInSection = m_brokenInSection || xml.hasError();
    }
    /// After a record was read; `wholeData` for a record that is the "data" section itself.
    void recordRead(const QXmlStreamReader &xml, bool wholeData)
    {
        sectionRead(xml);
        m_dataComplete = m_dataComplete || (wholeData && !xml.hasError());
    }
    void metaRead(const QXmlStreamReader &xml)
    {
        m_sawMeta = true;
        sectionRead(xml);
    }
    /// After the records of a "data" section were read up to its end tag, or the reader's end.
    void dataRead(const QXmlStreamReader &xml, bool complete)
    {
        m_dataComplete = m_dataComplete || complete;
        m_brokenInSection = m_brokenInSection || !complete;
        sectionRead(xml);
    }
    /// Sets the outcome, and the older form's status and message, on the answer's metadata.
    void finish(const QXmlStreamReader &xml, Metadata &metadata) const;

private:
    QString m_status;
    QString m_message;
    int m_depth = 0;
    int m_openData = 0;
    bool m_sawMeta = false;
    bool m_sawStatus = false;
    bool m_dataComplete = false;
    bool m_brokenInSection = false;
};

/// One answer's body as a typed job reads it, up to its first zero byte (one pass over the bytes
/// finds it and checks their encoding). Its UTF-8 bytes are read directly when that reads
/// exactly as their decoded text would: valid UTF-8, no byte order mark, and no XML declaration
/// naming an encoding other than UTF-8 (a reader of decoded text ignores the declared encoding).
/// Any other body is decoded first and read as text. Either way the bytes live only as long as
/// the reading.
class SORVANE_EXPORT AnswerBody
{
public:
    explicit AnswerBody(QByteArray &&body);
    ~AnswerBody();
    AnswerBody(const AnswerBody &) = delete;
    AnswerBody &operator=(const AnswerBody &) = delete;

    /// Qt's reader of the answer, made when first asked for.
    QXmlStreamReader &reader();
    /// The answer's UTF-8 bytes when they are read as they stand (see above); null otherwise.
    QByteArrayView bytes() const { return m_asBytes ? QByteArrayView(m_bytes) : QByteArrayView(); }
    /// The answer as text, for the warning that shows a document that could not be read.
    QString document() const;

private:
    QByteArray m_bytes;
    QString m_text;
    bool m_asBytes = false;
    // Made only for a large body: most answers are read whole, without a device.
    std::optional<QBuffer> m_buffer;
    std::optional<QXmlStreamReader> m_reader;
};

struct AnswerReading;

/// Reads the answer's bytes on the library's fast reader (fastreader_p.h) as readItem() (`list`
/// false) or readList() would read them, calling onRecord(context, xml) for every record element.
/// Returns 0 when it read the answer, 1 when the answer is left to Qt's reader, 2 when the record
/// parser is (its records read only with Qt's reader).
SORVANE_EXPORT int readAnswerFast(QByteArrayView bytes, const QStringList &elements, bool list,
                                  void (*onRecord)(void *context, QXmlStreamReader &xml),
                                  void *context, Metadata &metadata, bool *totalItemsRead);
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
    friend struct Internal::AnswerReading;
    template<class Document> T readItem(QXmlStreamReader &reader, const Document &document);
    template<class Document> QList<T> readList(QXmlStreamReader &reader, const Document &document);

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
    QXmlStreamReader reader(xml);
    return readItem(reader, [&xml] { return xml; });
}

template<class T>
template<class Document>
T Parser<T>::readItem(QXmlStreamReader &reader, const Document &document)
{
    const QStringList elements = xmlElement();
    T item;
    Internal::Envelope envelope;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            envelope.endElement(reader.name());
            continue;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        if (reader.name() == QLatin1String("meta")) {
            parseMetadataXml(reader);
            envelope.metaRead(reader);
        } else if (elements.contains(reader.name())) {
            const bool wholeData = reader.name() == QLatin1String("data");
            item = parseXml(reader);
            envelope.recordRead(reader, wholeData);
        } else {
            envelope.startElement(reader);
        }
    }
    if (reader.hasError()) {
        Internal::warnParseError(reader, document());
    }
    envelope.finish(reader, m_metadata);
    return item;
}

template<class T> QList<T> Parser<T>::parseList(const QString &xml)
{
    QXmlStreamReader reader(xml);
    return readList(reader, [&xml] { return xml; });
}

template<class T>
template<class Document>
QList<T> Parser<T>::readList(QXmlStreamReader &reader, const Document &document)
{
    const QStringList elements = xmlElement();
    QList<T> items;
    Internal::Envelope envelope;
    bool totalItemsRead = false;
    while (!reader.atEnd()) {
        const auto outer = reader.readNext();
        if (outer == QXmlStreamReader::EndElement) {
            envelope.endElement(reader.name());
            continue;
        }
        if (outer != QXmlStreamReader::StartElement) {
            continue;
        }
        if (reader.name() == QLatin1String("data")) {
            bool complete = false;
            while (!reader.atEnd()) {
                const auto token = reader.readNext();
                if (token == QXmlStreamReader::StartElement) {
                    if (elements.contains(reader.name())) {
                        items.append(parseXml(reader));
                    }
                } else if (token == QXmlStreamReader::EndElement &&
                           reader.name() == QLatin1String("data")) {
                    complete = true;
                    break;
                }
            }
            envelope.dataRead(reader, complete);
        } else if (reader.name() == QLatin1String("meta")) {
            Internal::readMetaSection(reader, m_metadata, &totalItemsRead);
            if (reader.hasError()) {
                Internal::warnMetaError(reader);
            }
            envelope.metaRead(reader);
        } else {
            envelope.startElement(reader);
        }
    }
    if (reader.hasError()) {
        Internal::warnParseListError(reader, document());
    }
    envelope.finish(reader, m_metadata);
    // An answer that does not say how many records there are holds those it gave.
    if (!totalItemsRead) {
        m_metadata.setTotalItems(int(items.size()));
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

/// The typed jobs' reading of an answer's bytes (see AnswerBody). The records of the library's own
/// parsers are read on the fast reader where it reads the answer exactly as Qt's reader does;
/// anything else, from the start, with Qt's reader. The metadata is the parser's own, moved out:
/// a job needs no second, empty one to receive it.
struct AnswerReading
{
    template<class T> static std::pair<T, Metadata> item(QByteArray &&body)
    {
        AnswerBody answer(std::move(body));
        if (std::optional<std::pair<T, Metadata>> fast = readFast<T, T>(answer, false)) {
            return std::move(*fast);
        }
        typename T::Parser parser;
        T item = parser.readItem(answer.reader(), [&answer] { return answer.document(); });
        return {std::move(item), std::move(parser.m_metadata)};
    }

    template<class T> static std::pair<QList<T>, Metadata> list(QByteArray &&body)
    {
        AnswerBody answer(std::move(body));
        if (std::optional<std::pair<QList<T>, Metadata>> fast =
                readFast<T, QList<T>>(answer, true)) {
            return std::move(*fast);
        }
        typename T::Parser parser;
        QList<T> items = parser.readList(answer.reader(), [&answer] { return answer.document(); });
        return {std::move(items), std::move(parser.m_metadata)};
    }

private:
    /// Whether the records of T are left to Qt's reader: set once the fast reader found that
    /// their parser needs it.
    template<class T> static std::atomic<bool> &qtOnly()
    {
        static std::atomic<bool> flag{false};
        return flag;
    }

    template<class T, class Result>
    static std::optional<std::pair<Result, Metadata>> readFast(AnswerBody &answer, bool list)
    {
        if (answer.bytes().isNull() || qtOnly<T>().load(std::memory_order_relaxed)) {
            return std::nullopt;
        }
        struct Context
        {
            typename T::Parser parser;
            Result result;
        } context;
        const auto onRecord = [](void *data, QXmlStreamReader &xml) {
            auto &reading = *static_cast<Context *>(data);
            if constexpr (std::is_same_v<Result, T>) {
                reading.result = reading.parser.parseXml(xml);
            } else {
                reading.result.append(reading.parser.parseXml(xml));
            }
        };
        Metadata metadata;
        bool totalItemsRead = false;
        const int outcome = readAnswerFast(answer.bytes(), context.parser.xmlElement(), list,
                                           onRecord, &context, metadata, &totalItemsRead);
        if (outcome != 0) {
            if (outcome == 2) {
                qtOnly<T>().store(true, std::memory_order_relaxed);
            }
            return std::nullopt;
        }
        if constexpr (!std::is_same_v<Result, T>) {
            if (!totalItemsRead) {
                metadata.setTotalItems(int(context.result.size()));
            }
        }
        return std::pair<Result, Metadata>(std::move(context.result), std::move(metadata));
    }
};
} // namespace Internal

} // namespace Sorvane

#endif
