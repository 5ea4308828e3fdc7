#ifndef SORVANE_CLI_OUTPUT_H
#define SORVANE_CLI_OUTPUT_H

#include <Sorvane/metadata.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace SorvaneCli {

struct Failure;

/// How a table shows the JSON value of a column.
enum class Format {
    Text,
    Date,
    /// A size in KiB, as OCS gives the sizes of downloads.
    Kibibytes
};

struct Column
{
    QString header;
    /// The member of the row's object; "a.b" reaches into the nested object "a".
    QString key;
    Format format = Format::Text;
};

/// What one command prints. The JSON document carries the data and the answer's metadata; the
/// terminal gets the blocks, in the order they were added, each rendered from JSON objects.
class Report
{
public:
    explicit Report(QJsonValue data, std::optional<Sorvane::Metadata> metadata = std::nullopt);

    /// Rows under the headers of the columns, each column as wide as its widest cell.
    Report &table(const QList<Column> &columns, const QJsonArray &rows, const QString &title = {});
    /// One record as "Header: value" lines; fields without a value are left out.
    Report &details(const QList<Column> &fields, const QJsonObject &record);
    Report &line(const QString &text);

private:
    friend class Output;
    struct Block
    {
        QList<Column> columns;
        QJsonArray rows;
        QString title;
        enum { Table, Details, Line } kind;
    };

    QJsonValue m_data;
    std::optional<Sorvane::Metadata> m_metadata;
    QList<Block> m_blocks;
};

/// The program's standard output and error. Reports go to stdout as tables or, with --json, as
/// one JSON document; failures go to stderr as one line (and to stdout as a document with --json).
class Output
{
public:
    void setJson(bool json) { m_json = json; }
    bool json() const { return m_json; }
    void setCommand(const QString &command) { m_command = command; }
    void setProvider(const QString &baseUrl) { m_provider = baseUrl; }

    void print(const Report &report);
    void printFailure(const Failure &failure);
    /// Flushes standard output; false, with one line on stderr, when anything written to it
    /// was lost.
    bool finish();

private:
    QJsonObject document() const;
    void printTable(const Report::Block &block);
    void printDetails(const Report::Block &block);

    bool m_json = false;
    QString m_command;
    QString m_provider;
};

/// The columns that the text takes on a terminal: wide characters count twice, combining marks
/// not at all.
int displayWidth(const QString &text);
/// A table as lines: a header, a rule of dashes under each column, then the rows, each column
/// as wide as its widest cell. With `terminalWidth` > 0 no line is wider: free-text columns are
/// narrowed (their cells end in "…") and, where that is not enough, the last columns left out.
/// Server text shows as one line without control or bidi characters.
QStringList tableLines(const QList<Column> &columns, const QJsonArray &rows, int terminalWidth);

/// The width of the terminal on the file descriptor, or 0 when it is not a terminal.
int terminalColumns(int fd);
/// Bytes for people: 512 B, 1.5 KiB, 2.0 MiB.
QString humanSize(qint64 bytes);

} // namespace SorvaneCli

#endif
