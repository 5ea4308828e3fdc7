#ifndef SORVANE_CLI_COMMONOPTIONS_H
#define SORVANE_CLI_COMMONOPTIONS_H

#include <Sorvane/provider.h>

#include <QCommandLineOption>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace Sorvane {
class BaseJob;
class Metadata;
} // namespace Sorvane

namespace SorvaneCli {

class Invocation;

// The options and lines that every paged list of every command group shares.

/// --page and --pagesize, with the defaults the provider would use.
QList<QCommandLineOption> pagingOptions();

/// The words of --sort in the order of Provider::SortMode (new, alpha, high, down), the first
/// `count` of them for the lists that know fewer orders.
QStringList sortWords(qsizetype count = 4);
/// The mode that --sort names among the command's Choices; without --sort a mode outside the
/// enum, for which the library sends no "sortmode" and the provider keeps its own order.
Sorvane::Provider::SortMode sortMode(const Invocation &invocation);

/// Where a page of results stands in the whole, and how to get the next one: "<What> 1-10 of
/// 42 (page 0), next: --page 1." or, on an empty page, "<none> on page 3 (42 in all).".
QString pagingLine(const Sorvane::Metadata &metadata, uint page, uint pageSize, qsizetype shown,
                   const QString &what, const QString &none, qsizetype rows = -1);

/// Runs a write whose answer carries no record and prints `data` with the metadata, or the
/// line `done`.
void confirm(Invocation &invocation, Sorvane::BaseJob *job, const QJsonObject &data,
             const QString &done);

} // namespace SorvaneCli

#endif
