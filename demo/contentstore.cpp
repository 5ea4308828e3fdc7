/*
 * Answers the content requests from the records in m_items, which load() fills and checks against
 * the catalogue, so the catalogue must be ready before load() runs. Reads hand out copies that
 * present() completes; the stored records keep their relative links and none of the derived
 * values. Writes to an existing item start in beginWrite(), which finds the item, reads the form
 * and collects the first failure, and then change the record in place. A record and the files
 * behind its links change together: load() makes the files, the upload handlers put new ones, and
 * removeElements() takes them away with their elements.
 */
#include "contentstore.h"

#include "cataloguestore.h"

#include <algorithm>
#include <QDir>
#include <QSet>

namespace SorvaneDemo {

namespace {

const QString fileName = QStringLiteral("content.xml");
constexpr int NewItemScore = 50;
// Bounds the preview number in the path of uploadPreview() and deletePreview(); makeFiles() makes
// a picture for a preview of any positive number.
constexpr int PreviewCount = 3;

// The elements of an item that link to files or pages.
const QRegularExpression linkElements(
    QStringLiteral("^(?:(?:downloadlink|previewpic|smallpreviewpic)\\d+|icon|video|detailpage)$"));

// Elements the store keeps itself: a client that sends an item back as it received it must not
// overwrite its counters, dates or owner, nor the names the store looks up.
const QStringList managedElements = {
    QStringLiteral("id"),       QStringLiteral("personid"),  QStringLiteral("created"),
    QStringLiteral("changed"),  QStringLiteral("downloads"), QStringLiteral("score"),
    QStringLiteral("comments"), QStringLiteral("typeid"),    QStringLiteral("typename"),
    QStringLiteral("license"),
};

// Anything else a client sends becomes an element of the item, so its name must be one.
const QRegularExpression elementName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));

// A number from 1 as the protocol writes it in paths and element names ("2", not "02"), or 0.
int positiveNumber(QStringView text)
{
    // Converting the number back and comparing is what refuses other spellings: "02" and "+2" both
    // parse as 2, but neither equals "2". Text that is empty, not numeric or too large for an int
    // fails in toInt() and gives 0 as well. Callers can therefore use 0 as "no number" and rebuild
    // the exact element name with numbered().
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok && number > 0 && QString::number(number) == text ? number : 0;
}

// The number of a numbered element ("downloadlink2" of the base "downloadlink" is 2), or 0.
int numberOf(const QString &name, QLatin1String base)
{
    // What follows the base must be the number and nothing else, so "downloadlink" alone and
    // "downloadlinkx1" give 0. "smallpreviewpic1" does not count as a "previewpic", because the
    // base has to stand at the start.
    return name.startsWith(base) ? positiveNumber(QStringView(name).mid(base.size())) : 0;
}

// The reverse of numberOf(): "downloadsize" and 2 make "downloadsize2". It does not check the
// number, so callers have to rule out 0 themselves.
QString numbered(QLatin1String base, int number) { return base + QString::number(number); }

QSet<QString> splitIds(const QString &text, QChar separator)
{
    // Skipping empty parts makes an empty query value an empty set, which search() takes as "no
    // filter". With the separator 'x', "4x16xx4" becomes the two ids 4 and 16.
    const QStringList ids = text.split(separator, Qt::SkipEmptyParts);
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// Every download element of one number: "downloadname1", "downloadsize1" and their sisters.
QRegularExpression downloadElements(int number)
{
    // The letters before the number cannot take in a digit, so number 1 matches "downloadlink1"
    // but not "downloadlink11". The counter "downloads" has no number and is never matched.
    return QRegularExpression(QStringLiteral("^download[a-z]+%1$").arg(number));
}

QRegularExpression previewElements(int number)
{
    // Covers both sizes of one preview, so that they are replaced and deleted as a pair.
    return QRegularExpression(QStringLiteral("^(?:small)?previewpic%1$").arg(number));
}

} // namespace

// Both arguments are kept as references and must outlive the store.
ContentStore::ContentStore(const CatalogueStore &catalogue, FileStore &files)
    : m_catalogue(catalogue), m_files(files)
{}

bool ContentStore::load(const QString &dataDir, QString &error)
{
    const QString path = QDir(dataDir).filePath(fileName);
    if (!readIdentifiedRecords(dataDir, fileName, QStringLiteral("content"), m_items, error)) {
        return false;
    }
    // An item is checked before its files are made, because makeFiles() relies on the sizes that
    // checkItem() insists on. Loading stops at the first bad item; files already made for the
    // items before it stay in the file store.
    for (const Record &item : std::as_const(m_items)) {
        if (!checkItem(item, path, error)) {
            return false;
        }
        makeFiles(item);
    }
    return true;
}

bool ContentStore::checkItem(const Record &item, const QString &where, QString &error) const
{
    const QString prefix = where + QStringLiteral(": item ") + item.id() + QStringLiteral(": ");
    // The category is looked up even when typeid is empty, whereas an item without a licensetype
    // passes.
    if (!m_catalogue.category(item.value(u"typeid"))) {
        error = prefix + QStringLiteral("typeid names no category");
        return false;
    }
    const QString license = item.value(u"licensetype");
    if (!license.isEmpty() && !m_catalogue.license(license)) {
        error = prefix + QStringLiteral("licensetype names no license");
        return false;
    }
    // Only links into the store itself need a size, since makeFiles() has to produce those files.
    // toUInt() gives 0 for a missing, negative or non-numeric text, so all of these are reported
    // just like a plain "0".
    for (const Record &child : item.children) {
        const int number = numberOf(child.name, QLatin1String("downloadlink"));
        if (number > 0 && FileStore::isLocal(child.text) &&
            item.value(numbered(QLatin1String("downloadsize"), number)).toUInt() == 0) {
            error = prefix + child.name +
                    QStringLiteral(" is a file of the store, but its size in KiB is missing");
            return false;
        }
    }
    return true;
}

void ContentStore::makeFiles(const Record &item)
{
    const QString name = item.value(u"name");
    for (const Record &child : item.children) {
        if (!FileStore::isLocal(child.text)) {
            continue;
        }
        // numberOf() gives 0 for a name of another kind, which sends the element on to the next
        // test. The number also ties the link to its sisters: "downloadlink2" takes its size from
        // "downloadsize2" and its type from "downloadmimetype2".
        if (const int n = numberOf(child.name, QLatin1String("downloadlink"))) {
            m_files.put(child.text,
                        FileStore::makeDownload(
                            child.text,
                            item.value(numbered(QLatin1String("downloadsize"), n)).toUInt(),
                            item.value(numbered(QLatin1String("downloadmimetype"), n)).toUtf8()));
        } else if (const int n = numberOf(child.name, QLatin1String("previewpic"))) {
            m_files.put(child.text, FileStore::makePicture(
                                        name, QStringLiteral("Preview %1").arg(n), 800, 500));
        } else if (const int n = numberOf(child.name, QLatin1String("smallpreviewpic"))) {
            m_files.put(child.text, FileStore::makePicture(
                                        name, QStringLiteral("Preview %1").arg(n), 200, 125));
        } else if (child.name == QLatin1String("icon")) {
            // A missing or unreadable attribute converts to 0, so such a side, like a negative
            // one, falls back to 64 pixels. Each side is decided on its own.
            const int width = child.attributes.value(QLatin1String("width")).toInt();
            const int height = child.attributes.value(QLatin1String("height")).toInt();
            m_files.put(child.text, FileStore::makePicture(name, QString(), width > 0 ? width : 64,
                                                           height > 0 ? height : 64));
        } else if (child.name == QLatin1String("detailpage")) {
            m_files.put(child.text, FileStore::makePage(name, {item.value(u"summary"),
                                                               item.value(u"description"),
                                                               item.value(u"changelog")}));
        }
    }
}

void ContentStore::addRoutes(Router &api, const Account &account)
{
    // add() writes this name into "personid" as the owner of a new item, so it has to be set
    // before a write can arrive.
    m_user = account.user();
    struct Route
    {
        QByteArray method;
        QString pattern;
        Handler handler;
    };
    // Each "{}" of a pattern arrives in the handler's args in the order of the path: for
    // "content/download/7/2", args holds "7" and "2". Handlers index args without testing its
    // size, so a changed pattern needs a matching change in its handler.
    const QList<Route> routes = {
        {"GET", QStringLiteral("content/data"), &ContentStore::search},
        {"GET", QStringLiteral("content/data/{}"), &ContentStore::item},
        {"GET", QStringLiteral("content/download/{}/{}"), &ContentStore::downloadLocation},
        {"POST", QStringLiteral("content/add"), &ContentStore::add},
        {"POST", QStringLiteral("content/edit/{}"), &ContentStore::edit},
        {"POST", QStringLiteral("content/delete/{}"), &ContentStore::remove},
        {"POST", QStringLiteral("content/uploaddownload/{}"), &ContentStore::uploadDownload},
        {"POST", QStringLiteral("content/deletedownload/{}"), &ContentStore::deleteDownload},
        {"POST", QStringLiteral("content/uploadpreview/{}/{}"), &ContentStore::uploadPreview},
        {"POST", QStringLiteral("content/deletepreview/{}/{}"), &ContentStore::deletePreview},
        {"POST", QStringLiteral("content/vote/{}"), &ContentStore::vote},
    };
    for (const Route &route : routes) {
        // The handler is tied to this object, so the store must stay alive and in place for as
        // long as the router may call it.
        Router::Handler call = routeHandler(this, route.handler);
        // Reads are open to everyone; every write is the account's.
        api.add(route.method, route.pattern,
                route.method == "GET" ? std::move(call) : account.guard(std::move(call)));
    }
}

// The result points into m_items and is valid only until the list is appended to or has an item
// removed.
const Record *ContentStore::find(const QString &id) const { return findById(m_items, id); }

Record *ContentStore::find(const QString &id) { return findById(m_items, id); }

Record ContentStore::present(const Record &item) const
{
    // Works on a copy, so the looked-up names, the comment count and the absolute links do not get
    // into m_items. The stored links must stay relative because removeElements() hands them to the
    // file store as they are. If the catalogue has no match, the element is left as the item
    // carries it.
    Record shown = item;
    if (const Record *category = m_catalogue.category(item.value(u"typeid"))) {
        shown.setValue(QStringLiteral("typename"), category->value(u"display_name"));
    }
    if (const Record *license = m_catalogue.license(item.value(u"licensetype"))) {
        shown.setValue(QStringLiteral("license"), license->value(u"name"));
    }
    // The counter is optional: until setCommentCounter() has been called the count is 0, as
    // calling an empty std::function would throw.
    shown.setValue(QStringLiteral("comments"),
                   QString::number(m_commentCount ? m_commentCount(item.id()) : 0));
    for (Record &child : shown.children) {
        if (linkElements.match(child.name).hasMatch()) {
            child.text = m_files.absolute(child.text);
        }
    }
    return shown;
}

HttpResponse ContentStore::search(const HttpRequest &request, const QStringList &)
{
    const QSet<QString> categories =
        splitIds(request.queryValue(QStringLiteral("categories")), QLatin1Char('x'));
    const QSet<QString> licenses =
        splitIds(request.queryValue(QStringLiteral("license")), QLatin1Char(','));
    // Downloads name the distribution they are made for; unknown ids match nothing.
    const QSet<QString> distributionIds =
        splitIds(request.queryValue(QStringLiteral("distribution")), QLatin1Char(','));
    // The query gives distribution ids, but the items carry names in "downloadtypeN", so the ids
    // are turned into lower-case names here for a comparison that ignores case.
    QSet<QString> distributions;
    for (const QString &id : distributionIds) {
        if (const Record *distribution = m_catalogue.distribution(id)) {
            distributions.insert(distribution->value(u"name").toLower());
        }
    }
    const QString user = request.queryValue(QStringLiteral("user"));
    const QString text = request.queryValue(QStringLiteral("search")).trimmed();
    static const QStringList searched = {QStringLiteral("name"), QStringLiteral("summary"),
                                         QStringLiteral("description"), QStringLiteral("tags")};

    QList<Record> matches;
    for (const Record &item : std::as_const(m_items)) {
        // Tests distributionIds, not the resolved names: with only unknown ids the names are
        // empty, and testing those would turn the filter off and return everything. One fitting
        // download of any number is enough for the item to match.
        const bool forDistribution =
            distributionIds.isEmpty() ||
            std::any_of(item.children.cbegin(), item.children.cend(), [&](const Record &child) {
                return numberOf(child.name, QLatin1String("downloadtype")) > 0 &&
                       distributions.contains(child.text.toLower());
            });
        // The filters are joined with "and", while within one list any of the ids will do. The
        // user must match the whole owner name, apart from case. A search text of blanks was
        // trimmed to nothing and so does not filter.
        if ((categories.isEmpty() || categories.contains(item.value(u"typeid"))) &&
            (licenses.isEmpty() || licenses.contains(item.value(u"licensetype"))) &&
            (user.isEmpty() || item.value(u"personid").compare(user, Qt::CaseInsensitive) == 0) &&
            (text.isEmpty() || containsText(item, searched, text)) && forDistribution) {
            matches.append(item);
        }
    }

    // Static, so the modes are built on the first search and shared by later ones; listAnswer()
    // gets their address.
    static const SortModes modes = sortModes(QStringLiteral("downloads"));
    return listAnswer(
        matches, request, [this](const Record &item) { return present(item); }, &modes,
        QStringLiteral("new"));
}

HttpResponse ContentStore::item(const HttpRequest &, const QStringList &args)
{
    const Record *item = find(args.at(0));
    if (!item) {
        return notFound("content item", args.at(0));
    }
    return okAnswer({present(*item)});
}

HttpResponse ContentStore::downloadLocation(const HttpRequest &, const QStringList &args)
{
    const Record *item = find(args.at(0));
    if (!item) {
        return notFound("content item", args.at(0));
    }
    // A number such as "02" or "abc" becomes 0 and is refused below together with numbers that
    // have no link. The error repeats the text of the path, not the parsed value.
    const int number = positiveNumber(args.at(1));
    const QString link = item->value(numbered(QLatin1String("downloadlink"), number));
    if (number == 0 || link.isEmpty()) {
        return errorAnswer(
            Status::NotFound,
            QStringLiteral("item %1 has no download \"%2\"").arg(args.at(0), args.at(1)));
    }
    // Reads the sister elements of the requested download: for number 2, the base "downloadway"
    // gives "downloadway2". An absent way is answered as "1", the same value uploadDownload()
    // stores when there is none.
    const auto download = [item, number](QLatin1String base) {
        return item->value(numbered(base, number));
    };
    const QString way = download(QLatin1String("downloadway"));
    const QString mimeType = download(QLatin1String("downloadmimetype"));
    Record location;
    location.name = QStringLiteral("content");
    location.attributes.append(QStringLiteral("details"), QStringLiteral("download"));
    location.children = {
        Record::leaf(QStringLiteral("downloadway"), way.isEmpty() ? QStringLiteral("1") : way),
        Record::leaf(QStringLiteral("downloadlink"), m_files.absolute(link)),
        Record::leaf(QStringLiteral("mimetype"),
                     mimeType.isEmpty() ? QStringLiteral("application/octet-stream") : mimeType),
        Record::leaf(QStringLiteral("packagename"), download(QLatin1String("downloadpackagename"))),
        Record::leaf(QStringLiteral("packagerepository"),
                     download(QLatin1String("downloadrepository"))),
        Record::leaf(QStringLiteral("gpgfingerprint"),
                     download(QLatin1String("downloadgpgfingerprint"))),
        Record::leaf(QStringLiteral("gpgsignature"),
                     download(QLatin1String("downloadgpgsignature"))),
    };
    return okAnswer({location});
}

std::optional<HttpResponse> ContentStore::applyFields(Record &item, const Form &form) const
{
    // The whole form is checked before the first change to the item, so a refusal leaves it as it
    // was. The form calls the category "type", while the item stores it as "typeid".
    const QString category = form.value(QStringLiteral("type"));
    if (!category.isEmpty() && !m_catalogue.category(category)) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("no category has the id \"%1\"").arg(category));
    }
    const QString license = form.value(QStringLiteral("licensetype"));
    if (!license.isEmpty() && !m_catalogue.license(license)) {
        return errorAnswer(Status::InvalidValue,
                           QStringLiteral("no license has the id \"%1\"").arg(license));
    }
    for (const Form::Part &part : form.parts()) {
        if (!elementName.match(part.name).hasMatch()) {
            return errorAnswer(
                Status::InvalidValue,
                QStringLiteral("\"%1\" cannot be a field of an item").arg(part.name));
        }
    }

    const QString name = form.value(QStringLiteral("name"));
    // An empty name or category means "keep the old one", so neither can be cleared by an edit.
    // add() relies on its own check to make both present.
    if (!name.isEmpty()) {
        item.setValue(QStringLiteral("name"), name);
    }
    if (!category.isEmpty()) {
        item.setValue(QStringLiteral("typeid"), category);
    }
    // Fields the store manages are skipped without an error: a form with "score" set to 100
    // succeeds and the score stays. File parts are not stored as text either. "licensetype" has no
    // special case here and is written by this loop, after the check above.
    for (const Form::Part &part : form.parts()) {
        if (!part.isFile && part.name != QLatin1String("type") &&
            part.name != QLatin1String("name") && !managedElements.contains(part.name)) {
            item.setValue(part.name, QString::fromUtf8(part.data));
        }
    }
    item.setValue(QStringLiteral("changed"), currentTimestamp());
    return std::nullopt;
}

HttpResponse ContentStore::add(const HttpRequest &request, const QStringList &)
{
    Form form;
    if (auto failure = readForm(request, form)) {
        return *failure;
    }
    if (form.value(QStringLiteral("name")).isEmpty() ||
        form.value(QStringLiteral("type")).isEmpty()) {
        return errorAnswer(Status::MissingField,
                           QStringLiteral("name and type (the category) are mandatory"));
    }
    const QString now = currentTimestamp();
    Record item;
    item.name = QStringLiteral("content");
    // The name and typeid are empty placeholders that applyFields() fills from the form; the id
    // has to be in place already, since the votes and the answer use it.
    item.children = {
        Record::leaf(QStringLiteral("id"), nextId(pointers(m_items))),
        Record::leaf(QStringLiteral("name"), QString()),
        Record::leaf(QStringLiteral("typeid"), QString()),
        Record::leaf(QStringLiteral("personid"), m_user),
        Record::leaf(QStringLiteral("created"), now),
        Record::leaf(QStringLiteral("changed"), now),
        Record::leaf(QStringLiteral("downloads"), QStringLiteral("0")),
        Record::leaf(QStringLiteral("score"), QString::number(NewItemScore)),
    };
    if (const auto failure = applyFields(item, form)) {
        return *failure;
    }
    // Reached only when applyFields() has accepted the form, so a refused item touches neither the
    // votes nor the list.
    m_votes.startFresh(item.id());
    m_items.append(item);
    return okAnswer({present(item)});
}

ContentStore::Write ContentStore::beginWrite(const HttpRequest &request, const QStringList &args,
                                             const QStringList &repeatedIds, Upload upload)
{
    // The checks run in a fixed order (item, form, repeated ids, file) and the first failure is
    // kept. Callers must test failure before using anything else: for an unknown id the item is
    // null and the form has not been read.
    Write write;
    write.item = find(args.at(0));
    QString error;
    if (!write.item) {
        write.failure = errorAnswer(
            Status::NotFound, QStringLiteral("no content item has the id \"%1\"").arg(args.at(0)));
    } else if (!write.form.read(request, error)) {
        write.failure = errorAnswer(Status::InvalidValue, error);
    }
    // The names pair up with args by position, "contentid" with the first and "previewid" with the
    // second, so there must not be more names than args. Values are compared as text: "02" does
    // not agree with "2". A part that is there but empty counts as a mismatch, not as missing.
    for (qsizetype i = 0; i < repeatedIds.size() && !write.failure; ++i) {
        const QString &part = repeatedIds.at(i);
        if (!write.form.has(part)) {
            write.failure =
                errorAnswer(Status::MissingField, part + QStringLiteral(" is mandatory"));
        } else if (write.form.value(part) != args.at(i)) {
            write.failure = errorAnswer(Status::InvalidValue,
                                        QStringLiteral("%1 \"%2\" does not match the path's \"%3\"")
                                            .arg(part, write.form.value(part), args.at(i)));
        }
    }
    if (upload == Upload::File && !write.failure) {
        if (const Form::Part *file = write.form.file(QStringLiteral("localfile"))) {
            // The part is copied, so that it does not depend on a pointer into the form when the
            // Write is returned.
            write.file = *file;
        } else {
            write.failure = errorAnswer(Status::MissingField,
                                        QStringLiteral("the file part localfile is mandatory"));
        }
    }
    return write;
}

HttpResponse ContentStore::edit(const HttpRequest &request, const QStringList &args)
{
    Write write = beginWrite(request, args);
    if (write.failure) {
        return *write.failure;
    }
    // Only a form without any parts is refused. One that holds nothing but managed fields passes
    // and just renews the "changed" date.
    if (write.form.parts().isEmpty()) {
        return errorAnswer(Status::MissingField, QStringLiteral("the request changes nothing"));
    }
    // The fields go into a copy that replaces the stored item only once all were accepted.
    Record changed = *write.item;
    if (const auto failure = applyFields(changed, write.form)) {
        return *failure;
    }
    *write.item = changed;
    return okAnswer({present(changed)});
}

void ContentStore::removeElements(Record &item, const QRegularExpression &elements)
{
    // The given pattern decides which elements go, and linkElements which of those name a file:
    // "downloadsize1" is just dropped, "downloadlink1" also loses its file. After uploadPreview()
    // both sizes of a preview hold the same link, so the file store is asked twice to remove it.
    item.children.removeIf([this, &elements](const Record &child) {
        if (!elements.match(child.name).hasMatch()) {
            return false;
        }
        if (linkElements.match(child.name).hasMatch()) {
            m_files.remove(child.text);
        }
        return true;
    });
}

HttpResponse ContentStore::remove(const HttpRequest &request, const QStringList &args)
{
    Write write = beginWrite(request, args, {QStringLiteral("contentid")});
    if (write.failure) {
        return *write.failure;
    }
    // The files must go first, while the item's links can still be read. The removal from m_items
    // then invalidates write.item, which must not be used after it.
    removeElements(*write.item, linkElements);
    m_items.removeIf([&args](const Record &item) { return item.id() == args.at(0); });
    return okAnswer();
}

// An upload replaces the item's first download, as the protocol offers one uploaded file per
// item; further numbered downloads stay as they are.
HttpResponse ContentStore::uploadDownload(const HttpRequest &request, const QStringList &args)
{
    Write write = beginWrite(request, args, {QStringLiteral("contentid")}, Upload::File);
    if (write.failure) {
        return *write.failure;
    }
    const Form::Part &file = *write.file;
    Record &item = *write.item;
    const QString name = FileStore::safeName(file.fileName);
    const QString link = QStringLiteral("files/%1/%2").arg(item.id(), name);
    const QByteArray mimeType = FileStore::uploadType(name, file.contentType);
    // The way and distribution are read now because removeElements() drops them along with
    // everything else of download 1. Elements not set again below, such as a signature of the old
    // file, stay gone.
    const QString way = item.value(u"downloadway1");
    const QString distribution = item.value(u"downloadtype1");
    // Must come before put(): a new upload with the same file name gets the same link, for example
    // "files/7/theme.zip", and removing afterwards would delete the file just stored.
    removeElements(item, downloadElements(1));
    m_files.put(link, {file.data, mimeType});
    item.setValue(QStringLiteral("downloadway1"), way.isEmpty() ? QStringLiteral("1") : way);
    item.setValue(QStringLiteral("downloadtype1"),
                  distribution.isEmpty() ? QStringLiteral("Any") : distribution);
    // Shows the name as the client sent it; the cleaned name is used in the link and stands in
    // when the client sent none.
    item.setValue(QStringLiteral("downloadname1"), file.fileName.isEmpty() ? name : file.fileName);
    item.setValue(QStringLiteral("downloadlink1"), link);
    // Rounds up to whole KiB: 1 byte gives 1024 / 1024 = 1, 1024 bytes give 2047 / 1024 = 1, and
    // 1025 bytes give 2048 / 1024 = 2. An empty file has size 0.
    item.setValue(QStringLiteral("downloadsize1"),
                  QString::number((file.data.size() + 1023) / 1024));
    item.setValue(QStringLiteral("downloadmimetype1"), QString::fromUtf8(mimeType));
    item.setValue(QStringLiteral("changed"), currentTimestamp());
    return okAnswer();
}

HttpResponse ContentStore::deleteDownload(const HttpRequest &request, const QStringList &args)
{
    Write write = beginWrite(request, args, {QStringLiteral("contentid")});
    if (write.failure) {
        return *write.failure;
    }
    // Looks at download 1 alone, the one an upload fills; an item with only "downloadlink2" is
    // answered as having no file.
    if (write.item->value(u"downloadlink1").isEmpty()) {
        return errorAnswer(Status::NotFound,
                           QStringLiteral("item %1 has no download file").arg(args.at(0)));
    }
    removeElements(*write.item, downloadElements(1));
    write.item->setValue(QStringLiteral("changed"), currentTimestamp());
    return okAnswer();
}

ContentStore::Write ContentStore::beginPreviewWrite(const HttpRequest &request,
                                                    const QStringList &args, Upload upload)
{
    Write write = beginWrite(request, args,
                             {QStringLiteral("contentid"), QStringLiteral("previewid")}, upload);
    // The number is parsed even if beginWrite() failed, but the range is tested only when it did
    // not, so the earlier failure is the one reported. Malformed numbers arrive as 0 and fail the
    // range test like a 4.
    write.preview = positiveNumber(args.at(1));
    if (!write.failure && (write.preview < 1 || write.preview > PreviewCount)) {
        write.failure =
            errorAnswer(Status::InvalidValue,
                        QStringLiteral("previews are numbered 1 to %1").arg(PreviewCount));
    }
    return write;
}

HttpResponse ContentStore::uploadPreview(const HttpRequest &request, const QStringList &args)
{
    Write write = beginPreviewWrite(request, args, Upload::File);
    if (write.failure) {
        return *write.failure;
    }
    const Form::Part &file = *write.file;
    Record &item = *write.item;
    // The preview number is part of the link, so the same file name uploaded for two previews
    // gives two files, "previews/7/1-shot.png" and "previews/7/2-shot.png", and deleting one
    // preview leaves the other intact.
    const QString name = FileStore::safeName(file.fileName);
    const QString link =
        QStringLiteral("previews/%1/%2-%3").arg(item.id()).arg(write.preview).arg(name);
    // Clears the old pair before put(), since uploading the same name again leads to the same
    // link.
    removeElements(item, previewElements(write.preview));
    // OCS providers scale the small picture down; the demo serves the upload for both.
    m_files.put(link, {file.data, FileStore::uploadType(name, file.contentType)});
    item.setValue(numbered(QLatin1String("previewpic"), write.preview), link);
    item.setValue(numbered(QLatin1String("smallpreviewpic"), write.preview), link);
    item.setValue(QStringLiteral("changed"), currentTimestamp());
    return okAnswer();
}

HttpResponse ContentStore::deletePreview(const HttpRequest &request, const QStringList &args)
{
    Write write = beginPreviewWrite(request, args);
    if (write.failure) {
        return *write.failure;
    }
    // The large picture decides whether the preview exists; both sizes are then removed.
    if (write.item->value(numbered(QLatin1String("previewpic"), write.preview)).isEmpty()) {
        return errorAnswer(Status::NotFound,
                           QStringLiteral("item %1 has no preview %2").arg(args.at(0), args.at(1)));
    }
    removeElements(*write.item, previewElements(write.preview));
    write.item->setValue(QStringLiteral("changed"), currentTimestamp());
    return okAnswer();
}

HttpResponse ContentStore::vote(const HttpRequest &request, const QStringList &args)
{
    Write write = beginWrite(request, args);
    if (write.failure) {
        return *write.failure;
    }
    // The votes get the stored item itself, not a copy, so what they change in it lasts. Their
    // answer goes out unchanged, without present().
    return m_votes.apply(*write.item, write.form);
}

} // namespace SorvaneDemo
