#ifndef SORVANE_FASTREADER_P_H
#define SORVANE_FASTREADER_P_H

// The built-in records read on libxml2's streaming push parser, fed a piece at a time. It gives the
// records' field tables the tokens QXmlStreamReader would give them, at a third of its cost. It
// takes only what it reads exactly as QXmlStreamReader does: a document it finds broken, or one
// with anything it leaves to Qt's reader (a DTD, an entity of its own, a record whose reading
// needs QXmlStreamReader itself), is given up, and the typed job reads it again with Qt's reader
// from its start, so that the records, the outcome and the warnings are Qt's.

#include "metadata.h"
#include "sorvane_global.h"

#include <memory>
#include <QByteArrayView>
#include <QLatin1String>
#include <QStringList>
#include <QStringView>
#include <QXmlStreamReader>
#include <vector>

namespace Sorvane::Internal {

class SORVANE_AUTOTEST_EXPORT FastReader
{
public:
    enum Token : quint8 { StartElement, EndElement, Characters, Finished };
    /// Why a reading was given up: the document's own doing, or the record parser's (whose
    /// records are then left to Qt's reader from the start).
    enum class GivenUp : quint8 { No, Document, Record };

    /// Reads the UTF-8 document; the bytes must outlive the reader.
    explicit FastReader(QByteArrayView document);
    ~FastReader();
    FastReader(const FastReader &) = delete;
    FastReader &operator=(const FastReader &) = delete;

    /// The next token; Finished at the end of the document and once the reading was given up.
    Token next();
    /// The local name of the element of a StartElement or EndElement token; valid as long as the
    /// reader.
    QStringView name() const { return m_names[m_tokens[m_at].name]; }
    /// The text of a Characters token, until the next token.
    QStringView text() const;
    /// The value of the start tag's attribute of that name without a prefix; a null view when it
    /// has none. Until the next token.
    QStringView attribute(QLatin1String name) const;

    /// Reads the text of the element whose start tag was the last token, up to its end tag, as
    /// QXmlStreamReader::readElementText() collects it; with `tree`, the text of the elements
    /// inside it too. Without, a child element gives the reading up (Qt's reader raises an error
    /// there). Returns false when the reading was given up.
    bool readText(bool tree);
    /// The text readText() collected, and whether there was any (Qt's reader gives a null string
    /// when there was none).
    QStringView collected() const { return {m_collected.data(), qsizetype(m_collected.size())}; }
    bool collectedAny() const { return m_collectedAny; }

    /// Keeps the attributes of the start tag that was the last token for keptAttribute(), which
    /// finds them after the element's text was read.
    void keepAttributes();
    /// The kept attribute of that name (see attribute()); `reader` is the FastReader.
    static QStringView keptAttribute(const void *reader, QLatin1String name);

    /// Gives the reading up; Qt's reader reads the document from its start.
    void giveUp(GivenUp why);
    GivenUp givenUp() const { return m_givenUp; }

    /// The reader that the record parsers' field reading on `xml` is served by: the reader of the
    /// record being read when `xml` is its stand-in, otherwise none.
    static FastReader *serving(const QXmlStreamReader &xml);
    /// Whether the last token was a start tag: where Qt's reader stands when a reading of an
    /// element's text may begin.
    bool atStartElement() const
    {
        return m_at < m_tokens.size() && m_tokens[m_at].kind == StartElement;
    }

    /// One reading that the record parser's reading on the stand-in is served by, for as long as
    /// it lives. Readings nest (a record's children read inside its fields); the outermost ones
    /// are counted, so that a record read by none of them is left to Qt's reader.
    class Reading
    {
    public:
        explicit Reading(FastReader &reader) : m_reader(reader)
        {
            if (m_reader.m_readingDepth++ == 0) {
                ++m_reader.m_fieldReadings;
            }
        }
        ~Reading() { --m_reader.m_readingDepth; }
        Reading(const Reading &) = delete;
        Reading &operator=(const Reading &) = delete;

    private:
        FastReader &m_reader;
    };

    /// Reads one answer as Parser<T>::readItem() (`list` false) or readList() does, calling
    /// onRecord(context, standIn) on every record element: the record parser is handed a
    /// QXmlStreamReader standing on a start tag of the record's name, whose field reading this
    /// reader serves. Returns how the reading ended; only a reading not given up has set the
    /// metadata (and *totalItemsRead).
    static GivenUp readAnswer(QByteArrayView document, const QStringList &elements, bool list,
                              void (*onRecord)(void *context, QXmlStreamReader &standIn),
                              void *context, Metadata &metadata, bool *totalItemsRead);

    /// Whether the typed jobs read on this reader (on unless the build says otherwise); off,
    /// every answer is read with Qt's reader. For comparing the two.
    static void setEnabled(bool enabled);
    static bool isEnabled();
    /// How many answers this reader has read to their end, in this process.
    static quint64 answersRead();

    struct Parse;

private:
    struct TokenEntry
    {
        Token kind;
        quint32 name;
        quint32 begin;
        quint32 size;
        quint32 firstAttribute;
        quint32 attributeCount;
    };
    struct AttributeEntry
    {
        quint32 name;
        quint32 begin;
        quint32 size;
    };

    bool feed();
    bool readRecord(void (*onRecord)(void *, QXmlStreamReader &), void *context);
    QXmlStreamReader &standIn(QStringView name);

    std::unique_ptr<Parse> m_parse;
    QByteArrayView m_document;
    qsizetype m_fed = 0;
    bool m_ended = false;
    GivenUp m_givenUp = GivenUp::No;
    std::vector<TokenEntry> m_tokens;
    size_t m_at = 0;
    size_t m_next = 0;
    std::vector<char16_t> m_chars;
    std::vector<AttributeEntry> m_attributes;
    std::vector<QString> m_names;
    std::vector<char16_t> m_collected;
    std::vector<std::pair<quint32, QString>> m_kept;
    bool m_collectedAny = false;
    int m_fieldReadings = 0;
    int m_readingDepth = 0;
    std::vector<std::pair<QString, std::unique_ptr<QXmlStreamReader>>> m_standIns;
    QXmlStreamReader *m_serving = nullptr;

    friend struct ParseCallbacks;
};

} // namespace Sorvane::Internal

#endif
