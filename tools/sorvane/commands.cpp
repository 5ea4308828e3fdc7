// The commands that read: providers, the catalogue, searches, items with their downloads and
// comments, the knowledge base, and the download of a file.

#include "commands.h"

#include "allpages.h"
#include "commonoptions.h"
#include "download.h"
#include "failure.h"
#include "records.h"

#include <Sorvane/category.h>
#include <Sorvane/content.h>
#include <Sorvane/distribution.h>
#include <Sorvane/downloaddescription.h>
#include <Sorvane/downloaditem.h>
#include <Sorvane/homepageentry.h>
#include <Sorvane/homepagetype.h>
#include <Sorvane/knowledgebaseentry.h>
#include <Sorvane/license.h>

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace Sorvane;

namespace SorvaneCli {

namespace {

// Shared by search and kb. The words in this text only describe the option; the check on them
// comes from the Choices entry for "sort" that both commands carry, so a new order has to be added
// in both places.
QCommandLineOption sortOption()
{
    return {u"sort"_s,
            u"Order the results: new, alpha, high (rating) or down (downloads). Default: the "
            u"provider's own order."_s,
            u"ORDER"_s};
}

// The same rows go in twice: once as the report's own data and once as the source of the table.
// The keys in the columns must therefore be field names that recordRows() writes for T.
template<class T> Report listReport(const Answer<QList<T>> &answer, const QList<Column> &columns)
{
    const QJsonArray rows = recordRows(answer.value);
    return Report(rows, answer.metadata).table(columns, rows);
}

// The whole of a catalogue command: one request without paging, then one table. T follows from the
// job, so a caller only picks the request and the columns that fit its records.
template<class T>
void listCatalogue(Invocation &invocation, ListJob<T> *job, const QList<Column> &columns)
{
    invocation.print(listReport(invocation.session().fetch(job), columns));
}

// The base for catalogues whose records have nothing more to show. The licenses command appends a
// column to a copy of it.
const QList<Column> idAndName = {{u"ID"_s, u"id"_s}, {u"Name"_s, u"name"_s}};

// A list of items shows a few of the fields that show one item.
QList<Column> contentColumns()
{
    // Matched against the column headers, not the record keys. Renaming a header in
    // contentFields() without changing it here drops that column from the lists with no error.
    static const QStringList shown = {u"ID"_s,    u"Name"_s,      u"Category"_s, u"Version"_s,
                                      u"Score"_s, u"Downloads"_s, u"Changed"_s};
    // Filtering the full field list keeps each key and format defined in one place. The order of
    // the columns is also that of contentFields(), whatever the order of the words above.
    QList<Column> columns = contentFields();
    columns.removeIf([](const Column &column) { return !shown.contains(column.header); });
    return columns;
}

// Used by both content and downloads, so that the two show the same table. The "#" column is the
// number that the download command takes as ITEM.
QList<Column> downloadColumns()
{
    return {
        {u"#"_s, u"id"_s},
        {u"Name"_s, u"name"_s},
        {u"Type"_s, u"distributionType"_s},
        {u"Size"_s, u"size"_s, Format::Kibibytes},
        {u"Link"_s, u"link"_s},
    };
}

// In number order: the library lists them in the order of their attribute keys (1, 10, 2).
QList<DownloadDescription> downloadsOf(const Content &content)
{
    QList<DownloadDescription> downloads = content.downloadUrlDescriptions();
    // Comparing the ids turns 1, 10, 2 into 1, 2, 10. Because the sort is stable, descriptions
    // with equal ids stay in the order the library gave them.
    std::stable_sort(
        downloads.begin(), downloads.end(),
        [](const DownloadDescription &a, const DownloadDescription &b) { return a.id() < b.id(); });
    return downloads;
}

// Fetches one item for the commands that show it or its downloads. It either returns a valid item
// or throws, so the callers read the value without checking it again.
Answer<Content> fetchContent(Invocation &invocation, const QString &id)
{
    Answer<Content> answer = invocation.session().fetch(invocation.provider().requestContent(id));
    // A fetch can return normally and still hold no item. The failure carries the answer's
    // metadata along, so what the provider said is not lost with the exception.
    if (!answer.value.isValid()) {
        throw Failure{Exit::Status, u"the provider has no content item "_s + id, answer.metadata};
    }
    return answer;
}

// Reads the session's whole provider list instead of calling provider(), which would settle on a
// single one. That is why its table entry has Service::None.
void listProviders(Invocation &invocation)
{
    const QJsonArray rows = jsonArray(invocation.session().providers(),
                                      [](const Provider &provider) { return toJson(provider); });
    invocation.print(Report(rows).table(
        {{u"Name"_s, u"name"_s}, {u"Base URL"_s, u"baseUrl"_s}, {u"Services"_s, u"services"_s}},
        rows));
}

// Turns the filters into library records, then fetches and prints the matches. The options are
// read before provider() is called, so a bad value ends the command before there is anything to
// ask a provider.
void search(Invocation &invocation)
{
    QList<Category> categories;
    // Category ids are passed on as text without a check, unlike the distribution and license ids
    // below, which must be numbers.
    for (const QString &id : invocation.list(u"category"_s)) {
        categories.append(Category());
        categories.last().setId(id);
    }
    // Builds the records for an option whose ids are numeric. The second parameter gives the
    // record type and serves as a scratch object: each pass overwrites its id and appends a copy,
    // so "--license 1,2" yields two License records with the ids 1 and 2.
    const auto numbers = [&invocation](const QString &option, auto record) {
        QList<decltype(record)> records;
        for (const QString &id : invocation.list(option)) {
            bool ok = false;
            record.setId(id.toUInt(&ok));
            // toUInt() gives 0 for text such as "x" or "-1", which would pass for a real id. Since
            // usageError() does not return, a record with that 0 is never appended.
            if (!ok) {
                invocation.usageError(u"--%1 takes numbers, not '%2'"_s.arg(option, id));
            }
            records.append(record);
        }
        return records;
    };
    const QList<Distribution> distributions = numbers(u"distribution"_s, Distribution());
    const QList<License> licenses = numbers(u"license"_s, License());
    const uint page = invocation.number(u"page"_s);
    const uint pageSize = invocation.number(u"pagesize"_s);
    const Provider::SortMode sort = sortMode(invocation);

    // Kept in a local variable because the lambda below uses it by reference for each request it
    // makes.
    Provider provider = invocation.provider();
    const QString user = invocation.value(u"publisher"_s);
    // Several words need no quotes in the shell: "search dark aurora" looks for "dark aurora".
    // Without arguments the text is empty and only the filters narrow the search.
    const QString text = invocation.arguments().join(u' ');
    // The lambda only creates the job for the page number and size it is handed. Which pages to
    // ask for is left to fetchPaged(), so the lambda must use its own parameters and not the page
    // and pageSize read above.
    const auto answer = fetchPaged(invocation, int(page), int(pageSize), [&](int number, int size) {
        return provider.searchContents(categories, user, distributions, licenses, text, sort,
                                       uint(number), uint(size));
    });
    invocation.print(listReport(answer, contentColumns())
                         .line(pagingLine(answer.metadata, page, pageSize, answer.value.size(),
                                          u"items"_s, u"No items"_s)));
}

// Prints the item's fields, followed by a table of downloads and one of home pages. Either table
// is left out when it would have no rows.
void showContent(Invocation &invocation)
{
    const Answer<Content> answer = fetchContent(invocation, invocation.argument(0));
    // One record feeds both outputs: it is the report's data as a whole, while details() picks
    // from it the fields named in contentFields().
    const QJsonObject record = recordJson(answer.value);
    Report report(record, answer.metadata);
    report.details(contentFields(), record);
    const QList<DownloadDescription> downloads = downloadsOf(answer.value);
    if (!downloads.isEmpty()) {
        report.table(downloadColumns(), recordRows(downloads), u"Downloads"_s);
    }
    QJsonArray homePages;
    // The answer is const, so the entries are read through a temporary copy of the item that is
    // not.
    for (const HomePageEntry &page : Content(answer.value).homePageEntries()) {
        homePages.append(QJsonObject{{u"type"_s, page.type()}, {u"url"_s, page.url().toString()}});
    }
    if (!homePages.isEmpty()) {
        report.table({{u"Type"_s, u"type"_s}, {u"Page"_s, u"url"_s}}, homePages, u"Home pages"_s);
    }
    invocation.print(report);
}

// The downloads are part of the item's own record, so this fetches the item just as showContent()
// does and prints only that part. An item without downloads gives a table without rows, not a
// failure.
void listDownloads(Invocation &invocation)
{
    const Answer<Content> answer = fetchContent(invocation, invocation.argument(0));
    const QJsonArray rows = recordRows(downloadsOf(answer.value));
    invocation.print(Report(rows, answer.metadata).table(downloadColumns(), rows));
}

// Works in two steps: the provider first says where the file is, then the file is fetched from
// that location. The checks between the two run before any byte is written.
void download(Invocation &invocation)
{
    const QString id = invocation.argument(0);
    const QString item = invocation.argument(1);
    QString path = invocation.value(u"output"_s);
    // The file's bytes and the JSON report would be mixed in one stream and neither could be read
    // back. Checking here stops the command before it asks for the link.
    if (writesToStandardOutput(path) && invocation.output().json()) {
        invocation.usageError(u"--output - and --json cannot share standard output"_s);
    }
    Provider provider = invocation.provider();
    const auto link = invocation.session().fetch(provider.downloadLink(id, item));
    QUrl url = link.value.url();
    // A relative link counts from the provider's base URL: with the base path /v1/, "files/a.zip"
    // becomes /v1/files/a.zip. An empty link must be left out, since resolving it would give the
    // base URL itself and that page would be saved as the file. Left empty, it has no scheme and
    // fails the next check.
    if (url.isRelative() && !url.isEmpty()) {
        url = provider.baseUrl().resolved(url);
    }
    // This has to follow the resolving, because a relative link has no scheme of its own yet.
    // Links such as file: or ftp: end here, and so does an empty one.
    if (url.scheme() != u"http"_s && url.scheme() != u"https"_s) {
        throw Failure{
            Exit::Status,
            u"the provider gives no http(s) location for download %1 of item %2"_s.arg(item, id),
            link.metadata};
    }
    // An empty path means that --output was not given. The second argument is the fallback name,
    // such as "content-1001-1" for item 1001 and download 1.
    if (path.isEmpty()) {
        path = fileNameFor(url, u"content-%1-%2"_s.arg(id, item));
        // Only a name the user chose may replace a file.
        if (QFileInfo::exists(path)) {
            throw Failure{Exit::LocalFile,
                          path + u" exists already; name the file with --output"_s};
        }
    }
    const SavedFile saved = downloadFile(invocation.session(), url, path);
    // Standard output now holds the file itself, so a "Saved" line would end up in the data that a
    // pipe reads.
    if (writesToStandardOutput(path)) {
        return;
    }
    // The report's data is the provider's link record with three fields added about the saved
    // file.
    QJsonObject data = recordJson(link.value);
    data.insert(u"file"_s, saved.path);
    // A double holds whole numbers exactly up to 2 to the power of 53, far beyond the size of a
    // real file.
    data.insert(u"bytes"_s, double(saved.bytes));
    data.insert(u"contentType"_s, saved.contentType);
    // arg() gets the three strings in one call on purpose. In chained calls, a "%20" in the path
    // or the URL could be taken for a place marker by the next call.
    invocation.print(Report(data, link.metadata)
                         .line(u"Saved %1 (%2) from %3"_s.arg(saved.path, humanSize(saved.bytes),
                                                              url.toString())));
}

// Lists comments as a tree: answers are nested in the report's data and become indented rows in
// the table.
void listComments(Invocation &invocation)
{
    const Comment::Type type = commentType(invocation, 0);
    // The provider gets "0" when the part is left out, and also when it is given as an empty
    // string.
    const QString id2 = invocation.argument(2).isEmpty() ? u"0"_s : invocation.argument(2);
    // requestComments() is handed signed numbers, so the limit is INT_MAX: larger values are
    // refused as usage errors and the casts below cannot change a value.
    const uint page = invocation.number(u"page"_s, INT_MAX);
    const uint pageSize = invocation.number(u"pagesize"_s, INT_MAX);
    Provider provider = invocation.provider();
    const QString id = invocation.argument(1);
    const auto answer = fetchPaged(invocation, int(page), int(pageSize), [&](int number, int size) {
        return provider.requestComments(type, id, id2, number, size);
    });
    QJsonArray rows;
    // Flattens the tree into table rows, starting at depth 0, with the depth shown in the subject.
    // The nested records are built separately for the report's data, so the indentation does not
    // get into them.
    appendTreeRows(
        answer.value, 0, u"subject"_s, [](const Comment &comment) { return recordJson(comment); },
        rows);
    // The paging line gets two counts because they differ once there are answers: two comments
    // with three answers between them are 2 records of the page but 5 rows on the screen.
    invocation.print(Report(recordRows(answer.value), answer.metadata)
                         .table({{u"ID"_s, u"id"_s},
                                 {u"Date"_s, u"date"_s, Format::Date},
                                 {u"User"_s, u"user"_s},
                                 {u"Score"_s, u"score"_s},
                                 {u"Subject"_s, u"subject"_s},
                                 {u"Text"_s, u"text"_s}},
                                rows)
                         .line(pagingLine(answer.metadata, page, pageSize, answer.value.size(),
                                          u"items"_s, u"No items"_s, rows.size())));
}

// The first argument decides between two forms: the exact word "search" starts a search, and
// anything else is taken as the id of one entry.
void knowledgeBase(Invocation &invocation)
{
    if (invocation.argument(0) != u"search"_s) {
        // The id counts as an argument too, so more than one means that something follows it. The
        // command table cannot catch this, because its "[TEXT...]" accepts any number of words for
        // the sake of the search form.
        if (invocation.arguments().size() > 1) {
            invocation.usageError(u"unexpected argument '%1' (usage: sorvane kb ID, or sorvane "
                                  u"kb search [TEXT...])"_s.arg(invocation.argument(1)));
        }
        const QString id = invocation.argument(0);
        const auto answer =
            invocation.session().fetch(invocation.provider().requestKnowledgeBaseEntry(id));
        // As with content items, an answer can arrive without a valid entry, and that must end as
        // a failure and not as a page of empty fields.
        if (!answer.value.isValid()) {
            throw Failure{Exit::Status, u"the provider has no knowledge-base entry "_s + id,
                          answer.metadata};
        }
        const QJsonObject record = recordJson(answer.value);
        invocation.print(Report(record, answer.metadata)
                             .details({{u"ID"_s, u"id"_s},
                                       {u"Question"_s, u"name"_s},
                                       {u"Content"_s, u"contentId"_s},
                                       {u"User"_s, u"user"_s},
                                       {u"Status"_s, u"status"_s},
                                       {u"Changed"_s, u"changed"_s, Format::Date},
                                       {u"Comments"_s, u"comments"_s},
                                       {u"Detail page"_s, u"detailPage"_s},
                                       {u"Description"_s, u"description"_s},
                                       {u"Answer"_s, u"answer"_s}},
                                      record));
        return;
    }
    // Without --content this stays a default Content with no id set, which is how the search is
    // told that no item was named.
    Content about;
    if (invocation.isSet(u"content"_s)) {
        about.setId(invocation.value(u"content"_s));
    }
    // The same INT_MAX limit as in listComments(), and for the same reason: the values are passed
    // on as int.
    const uint page = invocation.number(u"page"_s, INT_MAX);
    const uint pageSize = invocation.number(u"pagesize"_s, INT_MAX);
    const Provider::SortMode sort = sortMode(invocation);
    Provider provider = invocation.provider();
    // Starts at 1 to skip the word "search" itself, so "kb search dark theme" looks for "dark
    // theme". With nothing after it the text is empty.
    const QString text = invocation.arguments(1).join(u' ');
    const auto answer = fetchPaged(invocation, int(page), int(pageSize), [&](int number, int size) {
        return provider.searchKnowledgeBase(about, text, sort, number, size);
    });
    invocation.print(listReport(answer, {{u"ID"_s, u"id"_s},
                                         {u"Content"_s, u"contentId"_s},
                                         {u"Status"_s, u"status"_s},
                                         {u"Changed"_s, u"changed"_s, Format::Date},
                                         {u"Question"_s, u"name"_s}})
                         .line(pagingLine(answer.metadata, page, pageSize, answer.value.size(),
                                          u"items"_s, u"No items"_s)));
}

} // namespace

namespace {

// Each type by its wire code and its word.
const QList<std::pair<QStringList, Comment::Type>> &commentTypes()
{
    // In each list the code comes first and the word last. commentTypeChoices() relies on this
    // order, as it takes the last element. A type added here also has to be written into
    // commentTypeWords(), whose text is not built from this table.
    static const QList<std::pair<QStringList, Comment::Type>> types = {
        {{u"1"_s, u"content"_s}, Comment::CommentType1},
        {{u"4"_s, u"forum"_s}, Comment::CommentType4},
        {{u"7"_s, u"knowledgebase"_s}, Comment::CommentType7},
        {{u"8"_s, u"event"_s}, Comment::CommentType8},
    };
    return types;
}

} // namespace

// Accepts the code or the word, so "4" and "forum" give the same type. The match is exact and
// case-sensitive. No return is needed at the end because usageError() is declared noreturn.
Comment::Type commentType(const Invocation &invocation, qsizetype index)
{
    const QString text = invocation.argument(index);
    for (const auto &[names, type] : commentTypes()) {
        if (names.contains(text)) {
            return type;
        }
    }
    invocation.usageError(u"TYPE is one of %1, not '%2'"_s.arg(commentTypeWords(), text));
}

Choices commentTypeChoices()
{
    // The words only: the wire codes are what a script writes, not what a person types.
    QStringList words;
    // Takes the last name of each type, which gives content, forum, knowledgebase and event.
    for (const auto &type : commentTypes()) {
        words.append(type.first.constLast());
    }
    // The name has to be spelled as in the command's argument list, because that is how the words
    // are matched to the argument.
    return {u"TYPE"_s, words};
}

// Used both in the usage error of commentType() and in the help of the comments command, so it
// must read well inside either sentence.
QString commentTypeWords() { return u"content (1), forum (4), knowledgebase (7) or event (8)"_s; }

// The full set of fields, in the order the content command shows them. A key with a dot reaches
// into the nested attributes object, as "attributes.version" does. contentColumns() selects from
// this list by header.
QList<Column> contentFields()
{
    return {
        {u"ID"_s, u"id"_s},
        {u"Name"_s, u"name"_s},
        {u"Category"_s, u"attributes.typename"_s},
        {u"Version"_s, u"attributes.version"_s},
        {u"Summary"_s, u"attributes.summary"_s},
        {u"Author"_s, u"attributes.personid"_s},
        {u"License"_s, u"attributes.license"_s},
        {u"Score"_s, u"rating"_s},
        {u"Downloads"_s, u"downloads"_s},
        {u"Comments"_s, u"numberOfComments"_s},
        {u"Created"_s, u"created"_s, Format::Date},
        {u"Changed"_s, u"updated"_s, Format::Date},
        {u"Tags"_s, u"tags"_s},
        {u"Detail page"_s, u"attributes.detailpage"_s},
        {u"Preview"_s, u"attributes.previewpic1"_s},
        {u"Description"_s, u"attributes.description"_s},
        {u"Changelog"_s, u"attributes.changelog"_s},
    };
}

// The entries fill Command by position, so the order of its members matters: a command without
// options still needs an empty {} before its service. The commands here all set readOnly, so a
// password is asked for only once the provider wants credentials. Trailing members that are left
// out, such as storedLogin, keep their defaults.
QList<Command> readingCommands()
{
    return {
        {u"providers"_s,
         {},
         u"List the providers found, with their services and versions"_s,
         u"Reads the providers files (see --providers) and shows every provider they name."_s,
         {},
         Service::None,
         listProviders,
         true,
         {u"sorvane providers"_s, u"sorvane --providers ~/stores/providers.xml providers"_s}},
        {u"categories"_s,
         {},
         u"List the content categories"_s,
         u"Their ids are what search --category and publish --category take."_s,
         {},
         Service::Content,
         [](Invocation &in) {
             // Categories have a display name besides the plain one, so they need their own
             // columns instead of idAndName.
             listCatalogue(in, in.provider().requestCategories(),
                           {{u"ID"_s, u"id"_s},
                            {u"Name"_s, u"name"_s},
                            {u"Display name"_s, u"displayName"_s}});
         },
         true,
         {u"sorvane categories"_s, u"sorvane --json categories"_s}},
        {u"licenses"_s,
         {},
         u"List the licenses content is published under"_s,
         u"Their ids are what search --license and publish --license take."_s,
         {},
         Service::Content,
         [](Invocation &in) {
             // The + makes a new list, so the shared idAndName stays as it is for the other
             // catalogues.
             listCatalogue(in, in.provider().requestLicenses(),
                           idAndName + QList<Column>{{u"Link"_s, u"url"_s}});
         },
         true,
         {u"sorvane licenses"_s, u"sorvane --json licenses"_s}},
        {u"distributions"_s,
         {},
         u"List the distributions content is made for"_s,
         u"Their ids are what search --distribution takes."_s,
         {},
         Service::Content,
         [](Invocation &in) { listCatalogue(in, in.provider().requestDistributions(), idAndName); },
         true,
         {u"sorvane distributions"_s}},
        {u"homepages"_s,
         {},
         u"List the kinds of home page content items link to"_s,
         u"Content items name these kinds in their home-page entries."_s,
         {},
         Service::Content,
         [](Invocation &in) { listCatalogue(in, in.provider().requestHomePageTypes(), idAndName); },
         true,
         {u"sorvane homepages"_s}},
        {u"search"_s,
         {u"[TEXT...]"_s},
         u"Search content items"_s,
         u"Finds the items that match the text and every filter given; the filters that take "
         u"ids may be repeated or list several ids separated by commas, and an item matches "
         u"any of them. The totals of the provider's answer tell how many pages there are."_s,
         QList<QCommandLineOption>{
             {u"category"_s, u"Only items in the category with this id."_s, u"ID"_s},
             {u"distribution"_s, u"Only items for this distribution."_s, u"ID"_s},
             {u"license"_s, u"Only items under this license."_s, u"ID"_s},
             {u"publisher"_s, u"Only items that the person NAME published."_s, u"NAME"_s},
             sortOption(),
             allPagesOption(),
             maxRecordsOption()} +
             pagingOptions(),
         Service::Content,
         search,
         true,
         {u"sorvane search aurora"_s,
          u"sorvane search --category 100,101 --sort high --pagesize 5"_s,
          u"sorvane search --publisher kaiaw --sort new --page 1"_s},
         {{u"sort"_s, sortWords()}}},
        {u"content"_s,
         {u"ID"_s},
         u"Show one content item with its downloads"_s,
         u"Shows the item's fields, its numbered downloads and its home pages; --json shows "
         u"every attribute the provider sent."_s,
         {},
         Service::Content,
         showContent,
         true,
         {u"sorvane content 1001"_s, u"sorvane --json content 1001"_s}},
        {u"downloads"_s,
         {u"ID"_s},
         u"List the numbered downloads of a content item"_s,
         u"The numbers are what download ID ITEM takes."_s,
         {},
         Service::Content,
         listDownloads,
         true,
         {u"sorvane downloads 1001"_s, u"sorvane downloads 1011"_s}},
        {u"download"_s,
         {u"ID"_s, u"ITEM"_s},
         u"Download a file of a content item"_s,
         u"Asks the provider where download ITEM of the item is, then fetches it, with a "
         u"progress bar when stderr is a terminal. Without --output the file is named after "
         u"its location and saved in the current folder, never over an existing file."_s,
         {{u"output"_s,
           u"Save to FILE: a regular file is replaced once the download is complete; a pipe, a "
           u"terminal or a device is written as it is; - writes to standard output."_s,
           u"FILE"_s}},
         Service::Content,
         download,
         true,
         {u"sorvane download 1001 1"_s, u"sorvane download 1001 2 --output aurora-1440p.tar.gz"_s,
          u"sorvane download 1001 1 --output - | tar -tz"_s}},
        {u"comments"_s,
         {u"TYPE"_s, u"ID"_s, u"[ID2]"_s},
         u"List the comments on an object, with their answers"_s,
         u"TYPE is "_s + commentTypeWords() +
             u"; ID names the object and ID2 (default 0) a part of it, as the provider "
             u"defines. Answers are indented under the comment they answer."_s,
         QList<QCommandLineOption>{allPagesOption(), maxRecordsOption()} + pagingOptions(),
         Service::Comment,
         listComments,
         true,
         {u"sorvane comments content 1001"_s, u"sorvane comments knowledgebase 2 0 --pagesize 5"_s},
         {commentTypeChoices()}},
        {u"kb"_s,
         {u"search|ID"_s, u"[TEXT...]"_s},
         u"Search the knowledge base, or show one entry"_s,
         u"'kb search [TEXT...]' lists the entries matching the text; 'kb ID' shows one entry "
         u"with its answer."_s,
         QList<QCommandLineOption>{
             {u"content"_s, u"Only entries about the content item with this id."_s, u"ID"_s},
             sortOption(),
             allPagesOption(),
             maxRecordsOption()} +
             pagingOptions(),
         Service::KnowledgeBase,
         knowledgeBase,
         true,
         {u"sorvane kb search --content 1001 slideshow"_s, u"sorvane kb search --sort new"_s,
          u"sorvane kb 7"_s},
         {{u"sort"_s, sortWords()}}},
    };
}

} // namespace SorvaneCli
