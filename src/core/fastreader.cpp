#include "envelope_p.h"
#include "fastreader_p.h"
#include "parser.h"

#include <algorithm>
#include <atomic>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <QHash>
#include <QStringDecoder>
#include <string_view>

namespace Sorvane::Internal {

namespace {

// The piece of the answer the parser is given at a time: the tokens of one piece are all that is
// held beside the answer and its records.
constexpr qsizetype Piece = 64 * 1024;

thread_local FastReader *t_serving = nullptr;

#ifndef SORVANE_FAST_READER
#define SORVANE_FAST_READER 1
#endif
std::atomic<bool> s_enabled{SORVANE_FAST_READER != 0};
std::atomic<quint64> s_answersRead{0};

bool isAsciiName(const xmlChar *name)
{
    for (; *name; ++name) {
        if (*name >= 0x80) {
            return false;
        }
    }
    return true;
}

bool startsWithBom(QByteArrayView utf8) { return utf8.startsWith("\xEF\xBB\xBF"); }

// A U+FEFF that starts a text is text here (Qt's reader keeps it), not a byte-order mark to drop.
QStringDecoder decoderKeepingBom()
{
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
}

} // namespace

QString stringFromUtf8(QByteArrayView utf8)
{
    if (startsWithBom(utf8)) {
        QStringDecoder decoder = decoderKeepingBom();
        return decoder.decode(utf8);
    }
    return QString::fromUtf8(utf8);
}

qsizetype utf16FromUtf8(QByteArrayView utf8, char16_t *to)
{
    if (isAsciiText(utf8)) {
        std::copy(utf8.begin(), utf8.end(), to);
        return utf8.size();
    }
    QStringDecoder decoder = decoderKeepingBom();
    auto *start = reinterpret_cast<QChar *>(to);
    return decoder.appendToBuffer(start, utf8) - start;
}

namespace Detail {

int intFromUtf8Slow(QByteArrayView utf8) { return QStringView(stringFromUtf8(utf8)).toInt(); }
uint uintFromUtf8Slow(QByteArrayView utf8) { return QStringView(stringFromUtf8(utf8)).toUInt(); }
double floatFromUtf8Slow(QByteArrayView utf8)
{
    return double(QStringView(stringFromUtf8(utf8)).toFloat());
}

} // namespace Detail

struct FastReader::Parse
{
    xmlParserCtxtPtr context = nullptr;
    // libxml2 keeps every name once, in its dictionary: a name is converted once per document,
    // and found again by its address. Most are found in the small table of recent ones; the rest
    // in the hash.
    struct RecentName
    {
        const void *name = nullptr;
        quint32 id = 0;
    };
    static constexpr size_t RecentNames = 256;
    RecentName recent[RecentNames];
    QHash<const void *, quint32> names;
    bool failed = false;
    // A name that is not ASCII was seen: the document goes to Qt's reader.
    bool foreignName = false;

    ~Parse()
    {
        if (context) {
            xmlFreeParserCtxt(context);
        }
    }
};

struct ParseCallbacks
{
    static FastReader &reader(void *data) { return *static_cast<FastReader *>(data); }

    static void append(std::vector<char> &to, const xmlChar *bytes, int size)
    {
        const auto *from = reinterpret_cast<const char *>(bytes);
        to.insert(to.end(), from, from + size);
    }

    // An attribute value as Qt's reader gives it. Without entity substitution libxml2 writes
    // every ampersand of a value as the reference "&#38;", whether the document wrote "&amp;" or
    // "&#38;"; no other ampersand reaches a value (an entity of the document's own gives the
    // reading up), so each such reference is one ampersand.
    static void appendValue(std::vector<char> &to, const xmlChar *bytes, int size)
    {
        const auto *from = reinterpret_cast<const char *>(bytes);
        const char *end = from + size;
        constexpr std::string_view reference("&#38;");
        for (;;) {
            const char *amp = std::find(from, end, '&');
            to.insert(to.end(), from, amp);
            if (amp == end) {
                return;
            }
            to.push_back('&');
            from = std::string_view(amp, size_t(end - amp)).substr(0, reference.size()) == reference
                       ? amp + reference.size()
                       : amp + 1;
        }
    }

    static quint32 name(FastReader &r, const xmlChar *localName)
    {
        FastReader::Parse &parse = *r.m_parse;
        // The dictionary's strings are a few bytes apart: the address's low bits, mixed, pick
        // the slot.
        const auto address = quintptr(localName);
        FastReader::Parse::RecentName &slot =
            parse.recent[((address >> 3) ^ (address >> 11)) & (FastReader::Parse::RecentNames - 1)];
        if (slot.name == localName) {
            return slot.id;
        }
        const auto found = parse.names.constFind(localName);
        if (found != parse.names.cend()) {
            slot = {localName, *found};
            return *found;
        }
        // OCS names are ASCII; Qt's reader and libxml2 differ on which other characters a name
        // may hold (U+FEFF, say), so a document that uses them is Qt's reader's.
        // Stopping the parser here would free the input the caller still reads: the caller
        // stops once it is done with the token.
        if (!isAsciiName(localName)) {
            r.m_parse->foreignName = true;
            return 0;
        }
        const auto id = quint32(r.m_names.size());
        r.m_names.push_back(QString::fromUtf8(reinterpret_cast<const char *>(localName)));
        parse.names.insert(localName, id);
        slot = {localName, id};
        return id;
    }

    static void stop(FastReader &r, FastReader::GivenUp why)
    {
        r.giveUp(why);
        xmlStopParser(r.m_parse->context);
    }

    static void startElement(void *data, const xmlChar *localName, const xmlChar *prefix,
                             const xmlChar *, int, const xmlChar **, int attributeCount, int,
                             const xmlChar **attributes)
    {
        FastReader &r = reader(data);
        if (prefix && !isAsciiName(prefix)) {
            r.m_parse->foreignName = true;
        }
        FastReader::TokenEntry token{
            FastReader::StartElement, name(r, localName), 0, 0, quint32(r.m_attributes.size()), 0};
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar **attribute = attributes + 5 * i;
            // Qt's reader finds an attribute by its qualified name: one with a prefix is not
            // the one of the plain name.
            if (attribute[1] != nullptr) {
                r.m_parse->foreignName = r.m_parse->foreignName || !isAsciiName(attribute[1]);
                continue;
            }
            const auto begin = quint32(r.m_chars.size());
            appendValue(r.m_chars, attribute[3], int(attribute[4] - attribute[3]));
            r.m_attributes.push_back(
                {name(r, attribute[0]), begin, quint32(r.m_chars.size() - begin)});
            ++token.attributeCount;
        }
        r.m_tokens.push_back(token);
        if (r.m_parse->foreignName) {
            stop(r, FastReader::GivenUp::Document);
        }
    }

    static void endElement(void *data, const xmlChar *localName, const xmlChar *, const xmlChar *)
    {
        FastReader &r = reader(data);
        r.m_tokens.push_back({FastReader::EndElement, name(r, localName), 0, 0, 0, 0});
        if (r.m_parse->foreignName) {
            stop(r, FastReader::GivenUp::Document);
        }
    }

    static void characters(void *data, const xmlChar *bytes, int size)
    {
        FastReader &r = reader(data);
        if (size <= 0) {
            return;
        }
        const auto begin = quint32(r.m_chars.size());
        append(r.m_chars, bytes, size);
        const auto added = quint32(r.m_chars.size() - begin);
        // Pieces of one text (split at a reference or at the end of a piece of input) make one
        // token, as they make one for Qt's reader.
        if (!r.m_tokens.empty()) {
            FastReader::TokenEntry &last = r.m_tokens.back();
            if (last.kind == FastReader::Characters && last.begin + last.size == begin) {
                last.size += added;
                return;
            }
        }
        r.m_tokens.push_back({FastReader::Characters, 0, begin, added, 0, 0});
    }

    // A document type declaration may declare entities; Qt's reader reads them as it does
    // today, which is what the answer gets.
    static void internalSubset(void *data, const xmlChar *, const xmlChar *, const xmlChar *)
    {
        stop(reader(data), FastReader::GivenUp::Document);
    }

    // Qt's reader checks a processing instruction's target (no "xml" but the declaration, a
    // valid name); libxml2 passes it on. Answers hold none: Qt's reader reads such a document.
    static void processingInstruction(void *data, const xmlChar *, const xmlChar *)
    {
        stop(reader(data), FastReader::GivenUp::Document);
    }

    static void reference(void *data, const xmlChar *)
    {
        stop(reader(data), FastReader::GivenUp::Document);
    }

    static xmlEntityPtr entity(void *data, const xmlChar *)
    {
        // Only the five predefined entities are read here (libxml2 resolves them before asking).
        stop(reader(data), FastReader::GivenUp::Document);
        return nullptr;
    }

    static void error(void *data, xmlErrorPtr)
    {
        FastReader &r = reader(data);
        r.m_parse->failed = true;
        stop(r, FastReader::GivenUp::Document);
    }
};

namespace {

xmlSAXHandler callbacks()
{
    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = &ParseCallbacks::startElement;
    handler.endElementNs = &ParseCallbacks::endElement;
    handler.characters = &ParseCallbacks::characters;
    handler.ignorableWhitespace = &ParseCallbacks::characters;
    handler.cdataBlock = &ParseCallbacks::characters;
    handler.internalSubset = &ParseCallbacks::internalSubset;
    handler.externalSubset = &ParseCallbacks::internalSubset;
    handler.reference = &ParseCallbacks::reference;
    handler.processingInstruction = &ParseCallbacks::processingInstruction;
    handler.getEntity = &ParseCallbacks::entity;
    handler.getParameterEntity = &ParseCallbacks::entity;
    handler.serror = &ParseCallbacks::error;
    return handler;
}

} // namespace

FastReader::FastReader(QByteArrayView document) : m_parse(new Parse), m_document(document)
{
    // libxml2's global state, set up once before any thread parses.
    static xmlSAXHandler handler = (xmlInitParser(), callbacks());
    m_parse->context = xmlCreatePushParserCtxt(&handler, this, nullptr, 0, nullptr);
    if (!m_parse->context) {
        m_givenUp = GivenUp::Document;
        return;
    }
    // No network, no loading of a DTD, no substitution of entities, the parser's limits on
    // depth and text size kept (no XML_PARSE_HUGE): what they refuse goes to Qt's reader. The
    // bytes are UTF-8 whatever their declaration says: the answer's reader checked that.
    xmlCtxtUseOptions(m_parse->context, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
    xmlSwitchEncoding(m_parse->context, XML_CHAR_ENCODING_UTF8);
    m_parse->context->sax->resolveEntity = nullptr;
    m_parse->context->loadsubset = 0;
    m_parse->context->replaceEntities = 0;
    m_parse->context->validate = 0;
    m_parse->context->dictNames = 1;
}

FastReader::~FastReader() = default;

bool FastReader::feed()
{
    if (m_ended || m_givenUp != GivenUp::No) {
        return false;
    }
    keepCollected();
    m_tokens.clear();
    m_chars.clear();
    m_attributes.clear();
    m_next = 0;
    const qsizetype size = std::min(Piece, m_document.size() - m_fed);
    const bool last = m_fed + size >= m_document.size();
    const int result = xmlParseChunk(m_parse->context, m_document.data() + m_fed, int(size), last);
    m_fed += size;
    if (result != 0 || m_parse->failed || !m_parse->context->wellFormed) {
        giveUp(GivenUp::Document);
    }
    if (m_givenUp != GivenUp::No) {
        return false;
    }
    m_ended = last;
    return true;
}

FastReader::Token FastReader::next()
{
    while (m_next >= m_tokens.size()) {
        if (!feed()) {
            return Finished;
        }
    }
    if (m_givenUp != GivenUp::No) {
        return Finished;
    }
    m_at = m_next++;
    return m_tokens[m_at].kind;
}

QByteArrayView FastReader::text() const
{
    const TokenEntry &token = m_tokens[m_at];
    return {m_chars.data() + token.begin, qsizetype(token.size)};
}

void FastReader::appendValue(std::vector<char16_t> &to, const AttributeEntry &attribute) const
{
    const size_t at = to.size();
    to.resize(at + attribute.size);
    to.resize(at +
              size_t(utf16FromUtf8({m_chars.data() + attribute.begin, qsizetype(attribute.size)},
                                   to.data() + at)));
}

QStringView FastReader::attribute(QLatin1String name) const
{
    const TokenEntry &token = m_tokens[m_at];
    for (quint32 i = 0; i < token.attributeCount; ++i) {
        const AttributeEntry &attribute = m_attributes[token.firstAttribute + i];
        if (m_names[attribute.name] == name) {
            if (attribute.size == 0) {
                return QStringView(u"");
            }
            m_attributeText.clear();
            appendValue(m_attributeText, attribute);
            return {m_attributeText.data(), qsizetype(m_attributeText.size())};
        }
    }
    return {};
}

void FastReader::keepAttributes()
{
    // Most elements have none: then nothing is converted.
    m_kept.clear();
    m_keptText.clear();
    const TokenEntry &token = m_tokens[m_at];
    for (quint32 i = 0; i < token.attributeCount; ++i) {
        const AttributeEntry &attribute = m_attributes[token.firstAttribute + i];
        const auto begin = quint32(m_keptText.size());
        appendValue(m_keptText, attribute);
        m_kept.push_back({attribute.name, begin, quint32(m_keptText.size() - begin)});
    }
}

QStringView FastReader::keptAttribute(const void *reader, QLatin1String name)
{
    const auto *self = static_cast<const FastReader *>(reader);
    for (const AttributeEntry &attribute : self->m_kept) {
        if (self->m_names[attribute.name] == name) {
            // An attribute without a value is an empty one, not an absent one.
            return attribute.size == 0 ? QStringView(u"")
                                       : QStringView(self->m_keptText.data() + attribute.begin,
                                                     qsizetype(attribute.size));
        }
    }
    return {};
}

void FastReader::keepCollected()
{
    // Once a piece: the text last collected is copied whether or not it is still being read.
    if (m_collectedView.data() != m_collected.data()) {
        m_collected.assign(m_collectedView.begin(), m_collectedView.end());
        m_collectedView = {m_collected.data(), qsizetype(m_collected.size())};
    }
}

bool FastReader::readText(bool tree)
{
    m_collected.clear();
    m_collectedView = {};
    for (int depth = 0;;) {
        switch (next()) {
        case Characters: {
            const QByteArrayView piece = text();
            if (m_collectedView.isEmpty()) {
                m_collectedView = piece;
                break;
            }
            keepCollected();
            m_collected.insert(m_collected.end(), piece.begin(), piece.end());
            m_collectedView = {m_collected.data(), qsizetype(m_collected.size())};
            break;
        }
        case StartElement:
            if (!tree) {
                // Qt's reader ends the document with an error here.
                giveUp(GivenUp::Document);
                return false;
            }
            ++depth;
            break;
        case EndElement:
            if (depth-- == 0) {
                return true;
            }
            break;
        case Finished:
            return false;
        }
    }
}

void FastReader::giveUp(GivenUp why)
{
    if (m_givenUp == GivenUp::No) {
        m_givenUp = why;
    }
}

FastReader *FastReader::serving(const QXmlStreamReader &xml)
{
    FastReader *reader = t_serving;
    return reader && reader->m_serving == &xml ? reader : nullptr;
}

QXmlStreamReader &FastReader::standIn(QStringView name)
{
    for (auto &[element, xml] : m_standIns) {
        if (element == name) {
            return *xml;
        }
    }
    auto xml = std::make_unique<QXmlStreamReader>(QString(u'<' + name + u"/>"));
    xml->readNext();
    xml->readNext();
    m_standIns.emplace_back(name.toString(), std::move(xml));
    return *m_standIns.back().second;
}

bool FastReader::readRecord(void (*onRecord)(void *, QXmlStreamReader &), void *context)
{
    const QStringView element = name();
    QXmlStreamReader &xml = standIn(element);
    if (!xml.isStartElement() || xml.name() != element || xml.hasError()) {
        giveUp(GivenUp::Record);
        return false;
    }
    const qint64 offset = xml.characterOffset();
    m_fieldReadings = 0;
    m_readingDepth = 0;
    FastReader *outer = t_serving;
    QXmlStreamReader *outerServing = m_serving;
    t_serving = this;
    m_serving = &xml;
    onRecord(context, xml);
    t_serving = outer;
    m_serving = outerServing;
    if (m_givenUp != GivenUp::No) {
        return false;
    }
    // The record was read through readings served here (nested ones, for the records inside it,
    // among them), and its parser did not read the stand-in itself: anything else reads only
    // with Qt's reader.
    if (m_fieldReadings < 1 || !xml.isStartElement() || xml.hasError() ||
        xml.characterOffset() != offset) {
        giveUp(GivenUp::Record);
        return false;
    }
    return true;
}

namespace {

// What the reading of an answer has seen of its envelope, as the Qt path's Envelope sees it in a
// document without errors (a document with one is never finished here).
struct EnvelopeSeen
{
    QString status;
    QString message;
    int depth = 0;
    int openData = 0;
    bool sawMeta = false;
    bool sawStatus = false;

    // Returns false when the reading was given up.
    bool startElement(FastReader &reader)
    {
        ++depth;
        const QStringView name = reader.name();
        if (name == QLatin1String("data")) {
            ++openData;
            return true;
        }
        if (depth != 2 || openData > 0) {
            return true;
        }
        QString *text = nullptr;
        if (name == QLatin1String("status")) {
            text = &status;
            sawStatus = true;
        } else if (name == QLatin1String("message")) {
            text = &message;
        } else {
            return true;
        }
        if (!reader.readText(false)) {
            return false;
        }
        *text = reader.collectedAny() ? stringFromUtf8(reader.collected()) : QString();
        --depth;
        return true;
    }

    void endElement(QStringView name)
    {
        --depth;
        if (name == QLatin1String("data") && openData > 0) {
            --openData;
        }
    }

    void finish(Metadata &metadata) const
    {
        setEnvelopeOutcome(metadata, sawMeta, sawStatus, status, message);
    }
};

QString collectedString(const FastReader &reader)
{
    return reader.collectedAny() ? stringFromUtf8(reader.collected()) : QString();
}

// The "meta" section as readMetaSection() reads it.
bool readMeta(FastReader &reader, Metadata &metadata, bool *totalItemsRead)
{
    for (;;) {
        const FastReader::Token token = reader.next();
        if (token == FastReader::Finished) {
            return reader.givenUp() == FastReader::GivenUp::No;
        }
        if (token == FastReader::EndElement && reader.name() == QLatin1String("meta")) {
            return true;
        }
        if (token != FastReader::StartElement) {
            continue;
        }
        const QStringView name = reader.name();
        enum { Status, Code, Message, Total, PerPage, None } which = None;
        if (name == QLatin1String("status")) {
            which = Status;
        } else if (name == QLatin1String("statuscode")) {
            which = Code;
        } else if (name == QLatin1String("message")) {
            which = Message;
        } else if (name == QLatin1String("totalitems")) {
            which = Total;
        } else if (name == QLatin1String("itemsperpage")) {
            which = PerPage;
        }
        if (which == None) {
            continue;
        }
        if (!reader.readText(false)) {
            return false;
        }
        switch (which) {
        case Status:
            metadata.setStatusString(collectedString(reader));
            break;
        case Code:
            metadata.setStatusCode(intFromUtf8(reader.collected()));
            break;
        case Message:
            metadata.setMessage(collectedString(reader));
            break;
        case Total:
            metadata.setTotalItems(intFromUtf8(reader.collected()));
            if (totalItemsRead) {
                *totalItemsRead = true;
            }
            break;
        case PerPage:
            metadata.setItemsPerPage(intFromUtf8(reader.collected()));
            break;
        case None:
            break;
        }
    }
}

} // namespace

FastReader::GivenUp FastReader::readAnswer(QByteArrayView document, const QStringList &elements,
                                           bool list, void (*onRecord)(void *, QXmlStreamReader &),
                                           void *context, Metadata &metadata, bool *totalItemsRead)
{
    FastReader reader(document);
    EnvelopeSeen envelope;
    bool read = true;
    for (Token token = reader.next(); read && token != Finished; token = reader.next()) {
        if (token == EndElement) {
            envelope.endElement(reader.name());
            continue;
        }
        if (token != StartElement) {
            continue;
        }
        const QStringView name = reader.name();
        if (list && name == QLatin1String("data")) {
            for (Token inner = reader.next(); read && inner != Finished; inner = reader.next()) {
                if (inner == StartElement && elements.contains(reader.name())) {
                    read = reader.readRecord(onRecord, context);
                } else if (inner == EndElement && reader.name() == QLatin1String("data")) {
                    break;
                }
            }
        } else if (name == QLatin1String("meta")) {
            read = readMeta(reader, metadata, list ? totalItemsRead : nullptr);
            envelope.sawMeta = true;
        } else if (!list && elements.contains(name)) {
            read = reader.readRecord(onRecord, context);
        } else {
            read = envelope.startElement(reader);
        }
    }
    if (reader.givenUp() != GivenUp::No) {
        return reader.givenUp();
    }
    envelope.finish(metadata);
    return GivenUp::No;
}

void FastReader::setEnabled(bool enabled) { s_enabled.store(enabled); }
bool FastReader::isEnabled() { return s_enabled.load(std::memory_order_relaxed); }
quint64 FastReader::answersRead() { return s_answersRead.load(std::memory_order_relaxed); }

int readAnswerFast(QByteArrayView bytes, const QStringList &elements, bool list,
                   void (*onRecord)(void *context, QXmlStreamReader &xml), void *context,
                   Metadata &metadata, bool *totalItemsRead)
{
    if (!FastReader::isEnabled()) {
        return 1;
    }
    switch (FastReader::readAnswer(bytes, elements, list, onRecord, context, metadata,
                                   totalItemsRead)) {
    case FastReader::GivenUp::No:
        s_answersRead.fetch_add(1, std::memory_order_relaxed);
        return 0;
    case FastReader::GivenUp::Document:
        return 1;
    case FastReader::GivenUp::Record:
        break;
    }
    return 2;
}

} // namespace Sorvane::Internal
