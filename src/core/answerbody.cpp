#include "parser.h"

#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <QByteArrayView>
#include <QStringConverter>

namespace Sorvane {

namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the XML declaration at the start of the body, if any, leaves the bytes to be read as
// UTF-8: it names no encoding, or one that is UTF-8 under another spelling. A reader of bytes
// would follow any other name, where a reader of decoded text ignores it.
bool declaresOnlyUtf8(QByteArrayView body)
{
    if (!body.startsWith("<?xml")) {
        return true;
    }
    // Searched as a standard string view: its search goes by the first character, which is
    // cheapest for the few dozen bytes of a declaration.
    const std::string_view text(body.data(), size_t(body.size()));
    const size_t end = text.find("?>");
    if (end == std::string_view::npos) {
        return false;
    }
    const std::string_view declaration = text.substr(0, end);
    size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) {
        return true;
    }
    at += sizeof("encoding") - 1;
    while (at < declaration.size() && isXmlSpace(declaration[at])) {
        ++at;
    }
    if (at >= declaration.size() || declaration[at] != '=') {
        return false;
    }
    ++at;
    while (at < declaration.size() && isXmlSpace(declaration[at])) {
        ++at;
    }
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) {
        return false;
    }
    const char quote = declaration[at];
    const size_t close = declaration.find(quote, at + 1);
    if (close == std::string_view::npos) {
        return false;
    }
    const QByteArray name(declaration.data() + at + 1, qsizetype(close - at - 1));
    const auto encoding = QStringConverter::encodingForName(name.constData());
    return encoding && *encoding == QStringConverter::Utf8;
}

// Bodies of a few bytes are left to the text path: a reader of bytes waits for four of them
// before it decides on an encoding.
constexpr qsizetype ShortestByteBody = 4;

// A reader given the bytes whole decodes them whole, into text of twice their size; a large
// body is read through a buffer device instead, a piece at a time. A small one is cheaper whole.
constexpr qsizetype LargeBody = 256 * 1024;

bool isContinuation(uchar c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence that starts with the non-ASCII byte at `at`, as
// Unicode's table of well-formed byte sequences has them (no overlong forms, no surrogates,
// nothing past U+10FFFF); 0 when it is not one.
qsizetype sequenceLength(const uchar *at, qsizetype left)
{
    const uchar lead = at[0];
    uchar low = 0x80;
    uchar high = 0xBF;
    qsizetype length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (left < length || at[1] < low || at[1] > high) {
        return 0;
    }
    for (qsizetype i = 2; i < length; ++i) {
        if (!isContinuation(at[i])) {
            return 0;
        }
    }
    return length;
}

struct BodyScan
{
    /// Where the answer ends: its first zero byte, or its size.
    qsizetype end = 0;
    /// Whether the bytes up to there are well-formed UTF-8.
    bool validUtf8 = true;
};

// How many of the bytes from `at` on are ASCII and not zero, give or take the last few: the
// scan below goes over them many at a time.
qsizetype plainRun(const uchar *bytes, qsizetype at, qsizetype size)
{
    const qsizetype from = at;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (at + 32 <= size) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at + 16));
        // The high bit of a byte is set for a non-ASCII byte, and for a zero once compared.
        const __m128i marks = _mm_or_si128(
            _mm_or_si128(a, b), _mm_or_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero)));
        if (_mm_movemask_epi8(marks) != 0) {
            break;
        }
        at += 32;
    }
#endif
    constexpr quint64 Ones = 0x0101010101010101;
    constexpr quint64 HighBits = 0x8080808080808080;
    while (at + 8 <= size) {
        quint64 word;
        std::memcpy(&word, bytes + at, sizeof word);
        if (((word | ((word - Ones) & ~word)) & HighBits) != 0) {
            break;
        }
        at += 8;
    }
    return at - from;
}

// One pass over the body for both its end and its encoding: a large answer is read from memory
// once instead of twice.
BodyScan scanBody(QByteArrayView body)
{
    const auto *bytes = reinterpret_cast<const uchar *>(body.data());
    const qsizetype size = body.size();
    qsizetype at = 0;
    while (at < size) {
        at += plainRun(bytes, at, size);
        if (at >= size) {
            break;
        }
        const uchar c = bytes[at];
        if (c == 0) {
            return {at, true};
        }
        if (c < 0x80) {
            ++at;
            continue;
        }
        const qsizetype length = sequenceLength(bytes + at, size - at);
        if (length == 0) {
            // Not UTF-8: only the end is left to find.
            const qsizetype zero = body.sliced(at).indexOf('\0');
            return {zero < 0 ? size : at + zero, false};
        }
        at += length;
    }
    return {size, true};
}

bool readsAsItsText(const QByteArray &body, bool validUtf8)
{
    return validUtf8 && body.size() >= ShortestByteBody && !body.startsWith("\xEF\xBB\xBF") &&
           declaresOnlyUtf8(body);
}

} // namespace

namespace Internal {

AnswerBody::AnswerBody(QByteArray &&body)
{
    const BodyScan scan = scanBody(body);
    if (scan.end < body.size()) {
        body.truncate(scan.end);
    }
    if (readsAsItsText(body, scan.validUtf8)) {
        m_bytes = std::move(body);
        m_asBytes = true;
    } else {
        m_text = QString::fromUtf8(body);
        body = QByteArray();
    }
}

QXmlStreamReader &AnswerBody::reader()
{
    if (m_reader) {
        return *m_reader;
    }
    if (!m_asBytes) {
        m_reader.emplace(m_text);
    } else if (m_bytes.size() < LargeBody) {
        m_reader.emplace(m_bytes);
    } else {
        m_buffer.emplace(&m_bytes);
        m_buffer->open(QIODevice::ReadOnly);
        m_reader.emplace(&*m_buffer);
    }
    return *m_reader;
}

AnswerBody::~AnswerBody() = default;

QString AnswerBody::document() const { return m_asBytes ? QString::fromUtf8(m_bytes) : m_text; }

} // namespace Internal

} // namespace Sorvane
