// The tables of the sorvane program at the widths of a narrow and of a wide terminal: every line
// fits, columns line up in display columns (wide characters, emoji and combining marks counted as
// a terminal shows them), free text is elided with "…" while ids, numbers and dates stay whole,
// and text from the server cannot steer the terminal.

#include "clifixture.h"
#include "output.h"
#include "strictsuite.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using SorvaneCli::Column;
using SorvaneCli::displayWidth;
using SorvaneCli::Format;
using SorvaneCli::tableLines;

namespace {

// The order matters to the checks below: ID is read at index 0 and Name at index 1 of each line,
// and Changed stands last so that it is among the first to go when the table is too narrow.
const QList<Column> columns = {
    {u"ID"_s, u"id"_s},
    {u"Name"_s, u"name"_s},
    {u"Category"_s, u"category"_s},
    {u"Score"_s, u"score"_s},
    {u"Changed"_s, u"changed"_s, Format::Date},
};

// Each row gets the same timestamp, so the checks can compare the date cell with one constant.
QJsonObject row(const QString &id, const QString &name, const QString &category, int score)
{
    return {{u"id"_s, id},
            {u"name"_s, name},
            {u"category"_s, category},
            {u"score"_s, score},
            {u"changed"_s, u"2026-03-14T09:26:53Z"_s}};
}

// Each name stresses a different way of measuring. The first is 40 characters long, so together
// with its id it cannot fit in 40 columns. The second has 11 wide characters that take 22 columns,
// the third holds emoji stored as surrogate pairs, and the fourth spells its "é" as an "e"
// followed by a combining mark.
const QJsonArray rows = {
    row(u"1001"_s, u"Aurora Borealis Over the Northern Fjords"_s, u"Wallpapers"_s, 87),
    row(u"1002"_s, u"\u591c\u7a7a\u306e\u58c1\u7d19\u30b3\u30ec\u30af\u30b7\u30e7\u30f3"_s,
        u"\u58c1\u7d19"_s, 64),
    row(u"1003"_s, u"\U0001F30C Galaxy \U0001F680 Pack"_s, u"Icons"_s, 5),
    row(u"1004"_s, u"Cafe\u0301 Lantern Theme"_s, u"Themes"_s, 100),
};

// The text of a line between two display columns, and whether it starts exactly there.
QString slice(const QString &line, int from, int width, bool *aligned)
{
    int column = 0;
    qsizetype i = 0;
    // Steps by code point, because half of a surrogate pair has no meaningful width. A two-column
    // character that starts at column 5 when `from` is 6 leaves `column` at 7, and a line that
    // ends early leaves it below `from`; both count as not aligned.
    while (i < line.size() && column < from) {
        column += displayWidth(line.mid(i, line.at(i).isHighSurrogate() ? 2 : 1));
        i += line.at(i).isHighSurrogate() ? 2 : 1;
    }
    *aligned = column == from;
    qsizetype end = i;
    int taken = 0;
    // A negative width takes everything up to the end of the line.
    while (end < line.size() && (width < 0 || taken < width)) {
        const qsizetype length = line.at(end).isHighSurrogate() ? 2 : 1;
        taken += displayWidth(line.mid(end, length));
        end += length;
    }
    // Combining marks belong to the cell they follow.
    while (end < line.size() && displayWidth(line.mid(end, 1)) == 0) {
        ++end;
    }
    return line.mid(i, end - i);
}

// The cells of every line, cut at the display columns of the rule's dashes.
QList<QStringList> cellsOf(const QStringList &lines, bool *aligned)
{
    *aligned = true;
    // The rule holds nothing but dashes and spaces, so its string offsets are also display columns
    // and can be used to cut the other lines.
    QList<std::pair<int, int>> spans;
    static const QRegularExpression dashes(u"-+"_s);
    for (auto it = dashes.globalMatch(lines.value(1)); it.hasNext();) {
        const auto match = it.next();
        spans.append({int(match.capturedStart()), int(match.capturedLength())});
    }
    QList<QStringList> result;
    for (const QString &line : lines) {
        QStringList cells;
        for (qsizetype i = 0; i < spans.size(); ++i) {
            bool here = false;
            const bool last = i + 1 == spans.size();
            const auto [start, width] = spans.at(i);
            // The last cell is read to the end of its line, so text running past its dashes still
            // shows up in the comparison. Trimming removes the padding on whichever side it
            // stands.
            cells.append(slice(line, start, last ? -1 : width, &here).trimmed());
            bool gap = false;
            // The two columns before each cell must be blank. With a four-column ID the name
            // starts at column 6, so columns 4 and 5 are checked; a cell that overran its width
            // would put text there.
            if (i > 0 && slice(line, start - 2, 2, &gap) != u"  "_s) {
                *aligned = false;
            }
            *aligned = *aligned && here;
        }
        result.append(cells);
    }
    return result;
}

// The program's output on a terminal `width` columns wide, as lines.
QStringList onTerminal(const QStringList &arguments, int width, int *status)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the variable gone, a setting in the shell that runs the tests cannot compete with the
    // --providers argument.
    env.remove(u"SORVANE_PROVIDERS"_s);
    // A fixed zone keeps printed dates the same on every machine.
    env.insert(u"TZ"_s, u"UTC"_s);
    Terminal terminal;
    // On a failed start `*status` is left untouched, so the caller must set it beforehand to a
    // value that cannot pass for success.
    if (!terminal.start(arguments, env, 50, width)) {
        return {};
    }
    *status = terminal.finish();
    // A terminal by default turns each newline into "\r\n", hence the split on the pair. Output
    // that ends in a line break leaves an empty last entry.
    return QString::fromUtf8(terminal.transcript()).split(u"\r\n"_s);
}

} // namespace

class CliTableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row as well as before each plain test function.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    // If the provider does not start, the failed check here keeps all the test functions from
    // running.
    void initTestCase() { QVERIFY(m_demo.start()); }
    void cleanupTestCase() { m_demo.stop(); }

    void displayWidths_data();
    void displayWidths();
    void fitsTheTerminal_data();
    void fitsTheTerminal();
    void fullWidthWithoutTerminal();
    void leavesOutColumnsThatCannotFit();
    void serverTextCannotSteerTheTerminal();
    void programOnATerminal_data();
    void programOnATerminal();

private:
    // One provider serves all rows of programOnATerminal(); the other tests call the table
    // functions directly and do not need it.
    DemoProvider m_demo;
};

void CliTableTest::displayWidths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("ascii") << u"Lantern"_s << 7;
    QTest::newRow("cjk") << u"\u58c1\u7d19"_s << 4;
    QTest::newRow("hangul") << u"\ud55c\uae00"_s << 4;
    // The emoji is two UTF-16 units and two columns wide; with the "!" that makes 3.
    QTest::newRow("emoji") << u"\U0001F30C!"_s << 3;
    // Five code units but four columns, as the accent shares the cell of the "e".
    QTest::newRow("combining") << u"Cafe\u0301"_s << 4;
    QTest::newRow("fullwidth") << u"\uff21\uff22"_s << 4;
}

void CliTableTest::displayWidths()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QCOMPARE(displayWidth(text), width);
}

void CliTableTest::fitsTheTerminal_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("40 columns") << 40;
    QTest::newRow("200 columns") << 200;
}

void CliTableTest::fitsTheTerminal()
{
    QFETCH(int, width);
    const QStringList lines = tableLines(columns, rows, width);
    // The header, the rule and one line per record: 6 lines for the 4 rows.
    QCOMPARE(lines.size(), 2 + rows.size());
    for (const QString &line : lines) {
        QVERIFY2(displayWidth(line) <= width, qPrintable(line));
    }
    bool aligned = false;
    const QList<QStringList> cells = cellsOf(lines, &aligned);
    QVERIFY2(aligned, qPrintable(lines.join(u'\n')));
    const QStringList headers = cells.first();
    QCOMPARE(headers.mid(0, 2), (QStringList{u"ID"_s, u"Name"_s}));

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject record = rows.at(i).toObject();
        // Skips the header and the rule.
        const QStringList row = cells.at(i + 2);
        // Ids, numbers and dates whole, in every column that is shown.
        QCOMPARE(row.at(0), record.value(u"id"_s).toString());
        // A narrow table may lack this column, so it is looked up by its header instead of by a
        // fixed index.
        if (headers.contains(u"Score"_s)) {
            QCOMPARE(row.at(headers.indexOf(u"Score"_s)),
                     QString::number(record.value(u"score"_s).toInt()));
        }
        if (headers.contains(u"Changed"_s)) {
            // The seconds of 09:26:53 are dropped, not rounded.
            QCOMPARE(row.at(headers.indexOf(u"Changed"_s)), u"2026-03-14 09:26"_s);
        }
        const QString name = record.value(u"name"_s).toString();
        if (width >= 200) {
            QCOMPARE(row.at(1), name);
        } else if (row.at(1) != name) {
            QVERIFY2(row.at(1).endsWith(u'\u2026'), qPrintable(row.at(1)));
            // Without its final "…" the cell must be a true beginning of the name: "Aurora Bor…"
            // passes because the name starts with "Aurora Bor".
            QVERIFY2(name.startsWith(row.at(1).chopped(1)), qPrintable(row.at(1)));
        }
    }
    if (width >= 200) {
        QCOMPARE(headers,
                 (QStringList{u"ID"_s, u"Name"_s, u"Category"_s, u"Score"_s, u"Changed"_s}));
    } else {
        // The long name gave way first.
        QVERIFY(cells.at(2).at(1).endsWith(u'\u2026'));
    }
}

void CliTableTest::fullWidthWithoutTerminal()
{
    // A width of 0 stands for no terminal and sets no limit, so the result must equal that of a
    // terminal with room to spare.
    QCOMPARE(tableLines(columns, rows, 0), tableLines(columns, rows, 1000));
}

void CliTableTest::leavesOutColumnsThatCannotFit()
{
    // Ids and dates alone are wider than 24 columns: the last columns are left out rather than
    // cut, and no line wraps.
    const QStringList lines = tableLines(columns, rows, 24);
    for (const QString &line : lines) {
        QVERIFY2(displayWidth(line) <= 24, qPrintable(line));
    }
    bool aligned = false;
    const QList<QStringList> cells = cellsOf(lines, &aligned);
    QVERIFY(aligned);
    QVERIFY(!cells.first().contains(u"Changed"_s));
    QCOMPARE(cells.at(2).at(0), u"1001"_s);
}

void CliTableTest::serverTextCannotSteerTheTerminal()
{
    // Mixes direction overrides and isolates, escape sequences that clear the screen and set the
    // window title, and three kinds of line or tab break inside one cell.
    const QJsonArray hostile = {
        row(u"7"_s, u"Invoice\u202Efdp.exe \x1b[2J\x1b]0;owned\x07 \u2066x\u2069"_s,
            u"line\nbreak\ttab\u0085next"_s, 1),
    };
    const QStringList lines = tableLines(columns, hostile, 200);
    // The header, the rule and a single record: a line break inside a cell must not add a fourth
    // line.
    QCOMPARE(lines.size(), 3);
    for (const QString &line : lines) {
        for (const QChar c : line) {
            const char16_t u = c.unicode();
            // Rejects the control codes below 0x20, DEL with the range up to 0x9f, and the two
            // blocks of direction controls. The loop sees UTF-16 units, which is enough because
            // all these characters fit in one unit.
            QVERIFY2(u >= 0x20 && !(u >= 0x7f && u <= 0x9f) && !(u >= 0x202a && u <= 0x202e) &&
                         !(u >= 0x2066 && u <= 0x2069),
                     qPrintable(u"U+%1 in %2"_s.arg(int(u), 4, 16, QChar(u'0')).arg(line)));
        }
    }
    // The newline, the tab and U+0085 each turn into one space, so the words stay apart.
    QVERIFY(lines.at(2).contains(u"line break tab next"_s));
}

void CliTableTest::programOnATerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("width");
    const QList<std::pair<const char *, QStringList>> commands = {
        {"search", {u"search"_s, u"--pagesize"_s, u"20"_s}},
        {"content", {u"content"_s, u"1001"_s}},
        {"comments", {u"comments"_s, u"content"_s, u"1001"_s}},
        {"kb search", {u"kb"_s, u"search"_s}},
        {"categories", {u"categories"_s}},
        {"providers", {u"providers"_s}},
    };
    // Six commands at two widths give 12 rows, named like "search at 40".
    for (int width : {40, 200}) {
        for (const auto &[name, arguments] : commands) {
            QTest::addRow("%s at %d", name, width) << arguments << width;
        }
    }
}

void CliTableTest::programOnATerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, width);
    int status = -1;
    const QStringList lines =
        onTerminal(QStringList{u"--providers"_s, m_demo.providers()} + arguments, width, &status);
    QCOMPARE(status, 0);
    // Every table row stays on one line of the terminal.
    bool inTable = false;
    // Counts the rule as well as the records; this local hides the file's `rows`.
    int rows = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        static const QRegularExpression rule(u"^-+( +-+)*$"_s);
        if (rule.match(lines.at(i)).hasMatch()) {
            inTable = true;
            // The header stands just above the rule, before `inTable` is set, so it has to be
            // measured here.
            QVERIFY2(displayWidth(lines.at(i - 1)) <= width, qPrintable(lines.at(i - 1)));
        } else if (lines.at(i).isEmpty()) {
            // A blank line ends the table; text after it may be wider than the terminal.
            inTable = false;
        }
        if (inTable) {
            ++rows;
            QVERIFY2(displayWidth(lines.at(i)) <= width, qPrintable(lines.join(u'\n')));
        }
    }
    // The rule alone gives 1, so at least one further line must follow it for the test to pass.
    QVERIFY2(rows > 1, qPrintable(lines.join(u'\n')));
}

QTEST_GUILESS_MAIN(CliTableTest)
#include "tst_cli_table.moc"
