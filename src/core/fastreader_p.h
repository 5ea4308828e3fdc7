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
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QXmlStreamReader>
#include <vector>

namespace Sorvane::Internal {

/// Whether the text is ASCII (and so its own Latin-1 and UTF-16, byte for unit).
inline bool isAsciiText(QByteArrayView text)
{
    return QtPrivate::isAscii(QLatin1String(text.data(), text.size()));
}

/// Text of the document, which the fast reader holds as UTF-8, as Qt's reader gives it in UTF-16:
/// a U+FEFF that starts it is kept (QString::fromUtf8 drops it).
SORVANE_AUTOTEST_EXPORT QString stringFromUtf8(QByteArrayView utf8);
/// Writes the UTF-16 of the UTF-8 text, as stringFromUtf8() converts it, to `to`, which has room
/// for as many units as the text has bytes; returns how many it wrote.
SORVANE_AUTOTEST_EXPORT qsizetype utf16FromUtf8(QByteArrayView utf8, char16_t *to);

namespace Detail {
SORVANE_AUTOTEST_EXPORT int intFromUtf8Slow(QByteArrayView utf8);
SORVANE_AUTOTEST_EXPORT uint uintFromUtf8Slow(QByteArrayView utf8);
SORVANE_AUTOTEST_EXPORT double floatFromUtf8Slow(QByteArrayView utf8);

// Reads "-12.345" (a sign "-", digits, at most one point with digits on both sides; 15 digits
// at most, not all zeros) as the nearest double: a whole number below 2^53 divided by an exact
// power of ten is rounded once, as a correctly rounding reader rounds it. False for any other form.
inline bool readPlainDecimal(QByteArrayView utf8, double &value)
{
    static constexpr double Powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qsizetype at = 0;
    const bool negative = !utf8.isEmpty() && utf8[0] == '-';
    if (negative) {
        at = 1;
    }
    qint64 mantissa = 0;
    int digits = 0;
    int fraction = -1;
    for (; at < utf8.size(); ++at) {
        if (utf8[at] == '.') {
            if (fraction >= 0 || digits == 0) {
                return false;
            }
            fraction = 0;
            continue;
        }
        const uint digit = uint(uchar(utf8[at])) - uint('0');
        if (digit > 9 || ++digits > 15) {
            return false;
        }
        mantissa = mantissa * 10 + digit;
        if (fraction >= 0) {
            ++fraction;
        }
    }
    if (digits == 0 || fraction == 0 || mantissa == 0) {
        return false;
    }
    const double magnitude = double(mantissa) / Powers[fraction < 0 ? 0 : fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}

// Reads at most nine ASCII digits (which cannot overflow), after a sign when `sign`; false for a
// text of any other form.
inline bool readPlainNumber(QByteArrayView utf8, bool sign, int &value)
{
    qsizetype at = 0;
    bool negative = false;
    if (sign && !utf8.isEmpty() && (utf8[0] == '-' || utf8[0] == '+')) {
        negative = utf8[0] == '-';
        at = 1;
    }
    const qsizetype digits = utf8.size() - at;
    if (digits < 1 || digits > 9) {
        return false;
    }
    int number = 0;
    for (; at < utf8.size(); ++at) {
        const uint digit = uint(uchar(utf8[at])) - uint('0');
        if (digit > 9) {
            return false;
        }
        number = number * 10 + int(digit);
    }
    value = negative ? -number : number;
    return true;
}
} // namespace Detail

/// The UTF-8 text as a decimal int, exactly as QStringView::toInt() reads its UTF-16: 0 when it is
/// not one or does not fit. The usual short numbers are read from the bytes; anything else (space
/// around it, overflow, other characters) goes through QStringView::toInt() itself.
inline int intFromUtf8(QByteArrayView utf8)
{
    int value = 0;
    return Detail::readPlainNumber(utf8, true, value) ? value : Detail::intFromUtf8Slow(utf8);
}

/// The UTF-8 text as a decimal unsigned int, as QStringView::toUInt() reads it (see intFromUtf8()).
inline uint uintFromUtf8(QByteArrayView utf8)
{
    int value = 0;
    return Detail::readPlainNumber(utf8, false, value) ? uint(value)
                                                       : Detail::uintFromUtf8Slow(utf8);
}

/// The UTF-8 text as a float widened to double, as double(QStringView::toFloat()) reads its
/// UTF-16 (see intFromUtf8()); a plain decimal of a few digits is read from the bytes.
inline double floatFromUtf8(QByteArrayView utf8)
{
    double value = 0;
    return Detail::readPlainDecimal(utf8, value) ? double(float(value))
                                                 : Detail::floatFromUtf8Slow(utf8);
}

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
    /// The UTF-8 text of a Characters token, until the next token.
    QByteArrayView text() const;
    /// The value of the start tag's attribute of that name without a prefix; a null view when it
    /// has none. Until the next token or the next call.
    QStringView attribute(QLatin1String name) const;

    /// Reads the text of the element whose start tag was the last token, up to its end tag, as
    /// QXmlStreamReader::readElementText() collects it; with `tree`, the text of the elements
    /// inside it too. Without, a child element gives the reading up (Qt's reader raises an error
    /// there). Returns false when the reading was given up.
    bool readText(bool tree);
    /// The UTF-8 text readText() collected, and whether there was any (Qt's reader gives a null
    /// string when there was none). Until the next token.
    QByteArrayView collected() const { return m_collectedView; }
    bool collectedAny() const { return !m_collectedView.isEmpty(); }

    /// Keeps the attributes of the start tag that was the last token for keptAttribute(), which
    /// finds them after the element's text was read.
    void keepAttributes();
    /// The value of the kept attribute of that name without a prefix; a null view when the start
    /// tag has none. `reader` is the FastReader.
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
    /// Appends the UTF-16 of the attribute's value.
    void appendValue(std::vector<char16_t> &to, const AttributeEntry &attribute) const;
    /// Moves the text collected so far out of the piece's tokens, which the next piece replaces.
    void keepCollected();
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
    /// The texts and attribute values of the piece's tokens, UTF-8 as the parser gives them: they
    /// are converted once, where a record keeps them, and numbers are read from the bytes.
    std::vector<char> m_chars;
    std::vector<AttributeEntry> m_attributes;
    std::vector<QString> m_names;
    /// The text readText() collects: a view of the one text token an element almost always
    /// holds, or of m_collected where the text came in several or outlived its piece.
    QByteArrayView m_collectedView;
    std::vector<char> m_collected;
    std::vector<AttributeEntry> m_kept;
    std::vector<char16_t> m_keptText;
    mutable std::vector<char16_t> m_attributeText;
    int m_fieldReadings = 0;
    int m_readingDepth = 0;
    std::vector<std::pair<QString, std::unique_ptr<QXmlStreamReader>>> m_standIns;
    QXmlStreamReader *m_serving = nullptr;

    friend struct ParseCallbacks;
};

} // namespace Sorvane::Internal

#endif
