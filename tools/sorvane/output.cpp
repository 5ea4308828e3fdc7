#include "output.h"

#include "failure.h"
#include "records.h"

#include <QDateTime>
#include <QIODevice>
#include <QJsonDocument>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace SorvaneCli {

namespace {

// One stream for the whole run, made on first use. Sharing it keeps the output in order and lets
// finish() see a write error from any earlier call. It sits on top of the C stream, which has a
// buffer of its own.
QTextStream &standardOutput()
{
    static QTextStream stream(stdout);
    return stream;
}

// Writers flush after each message, so that an error line does not wait in the buffer.
QTextStream &standardError()
{
    static QTextStream stream(stderr);
    return stream;
}

// Follows a key with dots through nested objects: "a.b" reads member b of the object a. A missing
// part, or one that is no object, turns into an empty object on the next step, so the result is
// Undefined and the cell stays empty.
QJsonValue member(const QJsonObject &object, const QString &key)
{
    QJsonValue value = object;
    for (const QString &part : key.split(u'.')) {
        value = value.toObject().value(part);
    }
    return value;
}

QString plainText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers go through qint64 because QString::number() on a double keeps six digits:
        // 1234567 would show as 1.23457e+06.
        return number == double(qint64(number)) ? QString::number(qint64(number))
                                                : QString::number(number);
    }
    case QJsonValue::Bool:
        return value.toBool() ? u"yes"_s : u"no"_s;
    case QJsonValue::Array: {
        QStringList parts;
        // Nested values are flattened by recursion, without brackets: [1, [2, 3]] shows as "1, 2,
        // 3". An object shows as its keys, each followed by its value.
        for (const QJsonValue &element : value.toArray()) {
            parts.append(plainText(element));
        }
        return parts.join(u", "_s);
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList parts;
        for (auto it = object.begin(); it != object.end(); ++it) {
            parts.append(it.key() + u' ' + plainText(it.value()));
        }
        return parts.join(u", "_s);
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}

QString cellText(const QJsonValue &value, Format format)
{
    switch (format) {
    case Format::Text:
        break;
    case Format::Date: {
        // Only the layout changes: the time stays in the zone it was sent in. Text that does not
        // parse as an ISO date falls through and is shown as it came.
        const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODate);
        if (date.isValid()) {
            return date.toString(u"yyyy-MM-dd HH:mm"_s);
        }
        break;
    }
    // The value counts kibibytes and humanSize() wants bytes, so 1536 becomes 1572864 and shows as
    // "1.5 MiB". A value that is not a number reads as 0 and leaves the cell empty.
    case Format::Kibibytes:
        // Providers send 0 for a size they do not know.
        return value.toDouble() > 0 ? humanSize(qint64(value.toDouble()) * 1024) : QString();
    }
    return plainText(value);
}

// Characters a server could use to rewrite the terminal or the order of what it shows: C0 and
// C1 controls (escape sequences among them), and the bidirectional embeddings, overrides and
// isolates.
bool isUnsafe(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x061c;
}

// A table cell or a message is one line of text that only shows. Line breaks and other blanks
// become one blank (leading blanks stay: they indent answers under their comment); what could
// steer the terminal becomes U+FFFD.
QString oneLine(const QString &text)
{
    // Text with nothing to change is returned as it is, so runs of ordinary blanks inside it
    // survive. Only text that needs cleaning has its blanks collapsed below.
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return isUnsafe(c.unicode()) || (c.isSpace() && c != u' ');
    });
    if (plain) {
        return text;
    }
    // simplified() strips leading blanks, so they are counted first and put back at the end.
    qsizetype indent = 0;
    while (indent < text.size() && text.at(indent) == u' ') {
        ++indent;
    }
    // This has to run before the replacement: line breaks and tabs count as unsafe too and would
    // otherwise turn into U+FFFD and not into blanks. Two blanks, "a", a tab, "b" and an escape
    // character become two blanks, "a b" and U+FFFD.
    QString line = text.simplified();
    for (QChar &c : line) {
        if (isUnsafe(c.unicode())) {
            c = QChar(QChar::ReplacementCharacter);
        }
    }
    return QString(indent, u' ') + line;
}

// The columns a code point takes on a terminal: 0 for combining marks and zero-width
// characters, 2 for East Asian wide and fullwidth characters and for emoji, else 1.
int codePointWidth(char32_t c)
{
    // The zero-width test comes first because some combining marks lie inside the wide ranges,
    // such as U+3099 among the Japanese characters, and would count as two columns.
    const auto category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
        category == QChar::Other_Format || (c >= 0x1160 && c <= 0x11ff) ||
        (c >= 0xfe00 && c <= 0xfe0f) || c == 0x200b) {
        return 0;
    }
    const bool wide = (c >= 0x1100 && c <= 0x115f) || c == 0x2329 || c == 0x232a ||
                      (c >= 0x2e80 && c <= 0xa4cf && c != 0x303f) || (c >= 0xac00 && c <= 0xd7a3) ||
                      (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe10 && c <= 0xfe19) ||
                      (c >= 0xfe30 && c <= 0xfe6f) || (c >= 0xff00 && c <= 0xff60) ||
                      (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x1f300 && c <= 0x1f64f) ||
                      (c >= 0x1f680 && c <= 0x1f6ff) || (c >= 0x1f900 && c <= 0x1f9ff) ||
                      (c >= 0x1fa70 && c <= 0x1faff) || (c >= 0x20000 && c <= 0x2fffd) ||
                      (c >= 0x30000 && c <= 0x3fffd);
    return wide ? 2 : 1;
}

// Calls `visit(start, length, width)` for each code point of the text.
template<class Visit> void forEachCodePoint(const QString &text, Visit visit)
{
    // A surrogate pair is passed on as one code point of length 2, so text is never cut in its
    // middle; an unpaired surrogate counts as a single unit. `start` and `length` are in UTF-16
    // units, `width` in columns. The visitor returns false to stop.
    for (qsizetype i = 0; i < text.size();) {
        const QChar high = text.at(i);
        qsizetype length = 1;
        char32_t code = high.unicode();
        if (high.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(high, text.at(i + 1));
            length = 2;
        }
        if (!visit(i, length, codePointWidth(code))) {
            return;
        }
        i += length;
    }
}

// Cut to `width` columns, with "…" where text was left out. Combining marks stay with the
// character before them.
QString elided(const QString &text, int width)
{
    if (displayWidth(text) <= width) {
        return text;
    }
    // One column is kept for the ellipsis. "wallpaper" at width 6 has room for 5 and becomes
    // "wallp…". A wide character that would overrun the room is left out, so the result can be a
    // column short, which padded() fills.
    const int room = std::max(0, width - 1);
    int used = 0;
    qsizetype end = 0;
    forEachCodePoint(text, [&](qsizetype start, qsizetype length, int columns) {
        if (used + columns > room) {
            return false;
        }
        used += columns;
        end = start + length;
        return true;
    });
    return width <= 0 ? QString() : text.left(end) + u'\u2026';
}

// Counts columns and not characters, so that wide characters do not push later columns out of
// line. Text that is already too wide is returned without blanks.
QString padded(const QString &text, int width, bool right)
{
    const QString blanks(std::max(0, width - displayWidth(text)), u' ');
    return right ? blanks + text : text + blanks;
}

// A column whose cells must stay whole: ids, numbers, sizes and dates. Only the others (names,
// summaries, links) are narrowed.
bool keepsWhole(const Column &column, bool numeric)
{
    return numeric || column.format != Format::Text || column.key == u"id"_s ||
           column.key.endsWith(u"Id"_s);
}

} // namespace

// Adds up terminal columns, which can differ from size(): an emoji made of two UTF-16 units takes
// two columns, a combining mark none.
int displayWidth(const QString &text)
{
    int width = 0;
    forEachCodePoint(text, [&width](qsizetype, qsizetype, int columns) {
        width += columns;
        return true;
    });
    return width;
}

QStringList tableLines(const QList<Column> &columns, const QJsonArray &rows, int terminalWidth)
{
    QList<int> widths;
    QList<bool> numeric;
    for (const Column &column : columns) {
        widths.append(displayWidth(oneLine(column.header)));
        numeric.append(true);
    }
    QList<QStringList> cells;
    for (const QJsonValue &row : rows) {
        QStringList line;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const Column &column = columns.at(i);
            const QJsonValue value = member(row.toObject(), column.key);
            if (!value.isDouble() && !value.isNull() && !value.isUndefined()) {
                numeric[i] = false;
            }
            line.append(oneLine(cellText(value, column.format)));
            widths[i] = std::max(widths.at(i), displayWidth(line.constLast()));
        }
        cells.append(line);
    }

    // On a terminal the table fits its width: the widest free-text column gives up a column at
    // a time, down to a legible minimum; when even that is too wide, columns are left out (--json
    // has them all), from the last, but the record's own text (the last free-text column: a
    // comment's text, an item's name), which a narrow terminal is read for, goes last but one.
    QList<Column> visible = columns;
    if (terminalWidth > 0) {
        constexpr int minimum = 8;
        const auto minimal = [&](qsizetype i) {
            return keepsWhole(visible.at(i), numeric.at(i)) ? widths.at(i)
                                                            : std::min(widths.at(i), minimum);
        };
        const auto total = [&](auto width) {
            int sum = 2 * int(visible.size() - 1);
            for (qsizetype i = 0; i < visible.size(); ++i) {
                sum += width(i);
            }
            return sum;
        };
        qsizetype text = visible.size() - 1;
        while (text > 0 && keepsWhole(visible.at(text), numeric.at(text))) {
            --text;
        }
        const auto leaveOut = [&](qsizetype i) {
            visible.removeAt(i);
            widths.removeAt(i);
            numeric.removeAt(i);
            for (QStringList &line : cells) {
                line.removeAt(i);
            }
        };
        while (visible.size() > 1 && total(minimal) > terminalWidth) {
            qsizetype last = visible.size() - 1;
            if (last == text && last > 1) {
                --last;
            }
            leaveOut(last);
            if (last < text) {
                --text;
            }
        }
        const auto current = [&widths](qsizetype i) { return widths.at(i); };
        while (total(current) > terminalWidth) {
            qsizetype widest = -1;
            for (qsizetype i = 0; i < visible.size(); ++i) {
                if (widths.at(i) > minimal(i) && (widest < 0 || widths.at(i) > widths.at(widest))) {
                    widest = i;
                }
            }
            if (widest < 0) {
                break;
            }
            --widths[widest];
        }
    }
    const qsizetype shown = visible.size();

    QStringList lines;
    const auto addRow = [&](const QStringList &line) {
        QString text;
        for (qsizetype i = 0; i < shown; ++i) {
            const QString cell = elided(line.at(i), widths.at(i));
            if (i > 0) {
                text += u"  "_s;
            }
            if (numeric.at(i)) {
                text += padded(cell, widths.at(i), true);
            } else if (i + 1 < shown) {
                text += padded(cell, widths.at(i), false);
            } else {
                // The last column is not padded, so that lines end without blanks.
                text += cell;
            }
        }
        lines.append(text);
    };
    QStringList headers;
    QStringList rules;
    for (qsizetype i = 0; i < shown; ++i) {
        headers.append(oneLine(visible.at(i).header));
        rules.append(QString(widths.at(i), u'-'));
    }
    addRow(headers);
    addRow(rules);
    for (const QStringList &line : std::as_const(cells)) {
        addRow(line);
    }
    return lines;
}

// `data` is what JSON mode prints and the blocks are what text mode prints; neither is derived
// from the other, so a command has to fill in both.
Report::Report(QJsonValue data, std::optional<Sorvane::Metadata> metadata)
    : m_data(std::move(data)), m_metadata(std::move(metadata))
{}

Report &Report::table(const QList<Column> &columns, const QJsonArray &rows, const QString &title)
{
    m_blocks.append({columns, rows, title, Block::Table});
    return *this;
}

// The record is wrapped in an array of one so that tables and details share the Block type;
// printDetails() relies on that first element.
Report &Report::details(const QList<Column> &fields, const QJsonObject &record)
{
    m_blocks.append({fields, QJsonArray{record}, QString(), Block::Details});
    return *this;
}

// The text travels in the title field and is cleaned only when it is printed.
Report &Report::line(const QString &text)
{
    m_blocks.append({{}, {}, text, Block::Line});
    return *this;
}

// The members common to successful and failed JSON answers. The provider appears only once it has
// been set, so a failure before that has no such member.
QJsonObject Output::document() const
{
    QJsonObject document{{u"command"_s, m_command}};
    if (!m_provider.isEmpty()) {
        document.insert(u"provider"_s, m_provider);
    }
    return document;
}

void Output::print(const Report &report)
{
    QTextStream &out = standardOutput();
    // JSON mode ignores the blocks altogether and returns after a single document.
    if (m_json) {
        QJsonObject document = this->document();
        if (report.m_metadata) {
            document.insert(u"meta"_s, toJson(*report.m_metadata));
        }
        document.insert(u"data"_s, report.m_data);
        out << QJsonDocument(document).toJson(QJsonDocument::Indented);
        out.flush();
        return;
    }
    // Points at the block printed before, or is null for the first one, so that no blank line
    // opens the output.
    const Report::Block *previous = nullptr;
    for (const Report::Block &block : report.m_blocks) {
        // Blocks stand apart, but lines that follow each other stay together.
        if (previous &&
            (block.kind != Report::Block::Line || previous->kind != Report::Block::Line)) {
            out << '\n';
        }
        previous = &block;
        switch (block.kind) {
        case Report::Block::Table:
            printTable(block);
            break;
        case Report::Block::Details:
            printDetails(block);
            break;
        case Report::Block::Line:
            // Lines carry ids and names from the provider.
            out << oneLine(block.title) << '\n';
            break;
        }
    }
    out.flush();
}

// The terminal's width is read anew for each table. An empty table prints "(none)" in place of its
// header.
void Output::printTable(const Report::Block &block)
{
    QTextStream &out = standardOutput();
    if (!block.title.isEmpty()) {
        out << block.title << '\n';
    }
    if (block.rows.isEmpty()) {
        out << "(none)\n";
        return;
    }
    for (const QString &line :
         tableLines(block.columns, block.rows, terminalColumns(STDOUT_FILENO))) {
        out << line << '\n';
    }
}

// Runs twice over the fields: first to clean the values and find the longest label, then to print.
// Fields without text are left out and do not widen the label column.
void Output::printDetails(const Report::Block &block)
{
    QTextStream &out = standardOutput();
    const QJsonObject record = block.rows.first().toObject();
    QList<std::pair<QString, QString>> lines;
    qsizetype width = 0;
    for (const Column &field : block.columns) {
        // Long texts keep their line breaks; each line shows as one line of plain text.
        QStringList textLines =
            cellText(member(record, field.key), field.format).trimmed().split(u'\n');
        for (QString &line : textLines) {
            line = oneLine(line);
        }
        const QString text = textLines.join(u'\n').trimmed();
        if (!text.isEmpty()) {
            lines.append({field.header + u':', text});
            width = std::max(width, field.header.size() + 1);
        }
    }
    // Values start two blanks after the longest label. With "Summary:" as the longest, 8
    // characters, each value and each continuation line starts after 10.
    const QString indent(width + 2, u' ');
    for (const auto &[label, text] : std::as_const(lines)) {
        // Long texts keep their own line breaks, each continuation under the first value.
        out << label.leftJustified(width + 2) << QString(text).replace(u'\n', u'\n' + indent)
            << '\n';
    }
}

void Output::printFailure(const Failure &failure)
{
    // The command is unknown until the command line has been read, so a failure before that is
    // reported under the program's name alone.
    const QString prefix =
        m_command.isEmpty() ? u"sorvane: "_s : u"sorvane: "_s + m_command + u": "_s;
    QTextStream &err = standardError();
    err << prefix << oneLine(failure.message) << '\n';
    err.flush();
    // A usage error is reported as the line on standard error only. For other failures JSON mode
    // adds a document, so that a script finds an answer on standard output in either case.
    if (!m_json || failure.exit == Exit::Usage) {
        return;
    }
    QJsonObject document = this->document();
    if (failure.metadata) {
        QJsonObject meta = toJson(*failure.metadata);
        // An answer that the library read as a success but the program could not use (no such
        // item, a code other than 100) is still a failure.
        if (failure.metadata->error() == Sorvane::Metadata::Success) {
            meta.insert(u"error"_s, failure.exit == Exit::Transport ? u"transport"_s : u"status"_s);
        }
        document.insert(u"meta"_s, meta);
    }
    // The number is the one main() returns as the process's exit status.
    document.insert(u"error"_s, QJsonObject{{u"exitStatus"_s, int(failure.exit)},
                                            {u"message"_s, oneLine(failure.message)}});
    QTextStream &out = standardOutput();
    out << QJsonDocument(document).toJson(QJsonDocument::Indented);
    out.flush();
}

namespace {

// Whether standard output is a pipe whose reading end was closed: the write failed with EPIPE,
// or the pipe reports the error while writable.
bool readerGone(int error, const QString &reason)
{
    if (error == EPIPE || reason == QString::fromLocal8Bit(std::strerror(EPIPE))) {
        return true;
    }
    pollfd out = {STDOUT_FILENO, POLLOUT, 0};
    return ::poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0;
}

} // namespace

bool Output::finish()
{
    QTextStream &out = standardOutput();
    out.flush();
    QString reason;
    if (out.status() != QTextStream::Ok && out.device()) {
        reason = out.device()->errorString();
    }
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout) && reason.isEmpty()) {
        return true;
    }
    if (readerGone(errno, reason)) {
        // `sorvane ... | head`: the reader has all it wanted. End as common tools do, by the
        // signal that Qt's network code ignores, without a word.
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    if (reason.isEmpty() || reason == u"Unknown error"_s) {
        reason = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : u"write error"_s;
    }
    const QString prefix =
        m_command.isEmpty() ? u"sorvane: "_s : u"sorvane: "_s + m_command + u": "_s;
    QTextStream &err = standardError();
    err << prefix << "cannot write to standard output: " << reason << '\n';
    err.flush();
    return false;
}

// Returns 0 when `fd` is no terminal, which callers take as no limit, and 80 when it is one but
// does not tell its size or reports 0 columns.
int terminalColumns(int fd)
{
    if (!::isatty(fd)) {
        return 0;
    }
    winsize size = {};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// Below 1024 the exact count is shown, above it one decimal: 1536 gives "1.5 KiB". The loop stops
// at the last unit, so still larger sizes show as a large number of TiB and the index stays inside
// the array.
QString humanSize(qint64 bytes)
{
    if (bytes < 1024) {
        return QString::number(bytes) + u" B"_s;
    }
    static const char *const units[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = double(bytes) / 1024;
    size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 1) + u' ' + QLatin1StringView(units[unit]);
}

} // namespace SorvaneCli
