// The commands that change what the provider stores. Each sends what the command line gives and
// nothing more; the provider decides whether the account may do it.

#include "commands.h"

#include "commonoptions.h"
#include "failure.h"
#include "records.h"
#include "uploadprogress.h"

#include <Sorvane/category.h>
#include <Sorvane/content.h>
#include <Sorvane/postjob.h>

#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace Sorvane;

namespace SorvaneCli {

namespace {

// The options that fill an item's attributes, with the attribute each one sets.
const std::pair<QString, QString> attributeOptions[] = {
    {u"summary"_s, u"summary"_s},     {u"description"_s, u"description"_s},
    {u"version"_s, u"version"_s},     {u"changelog"_s, u"changelog"_s},
    {u"license"_s, u"licensetype"_s},
};

// Both publish and edit take this list. An option added here also needs a reader: applyAttributes
// picks up only "set" and the names in attributeOptions, while "category" and "name" are read by
// publish and edit themselves. An option without a reader would be accepted and then ignored.
QList<QCommandLineOption> itemOptions()
{
    return {
        {u"category"_s, u"The category's id (see sorvane categories)."_s, u"ID"_s},
        {u"name"_s, u"The item's name."_s, u"NAME"_s},
        {u"summary"_s, u"A one-line summary."_s, u"TEXT"_s},
        {u"description"_s, u"The description."_s, u"TEXT"_s},
        {u"version"_s, u"The version."_s, u"VERSION"_s},
        {u"changelog"_s, u"What changed in this version."_s, u"TEXT"_s},
        {u"license"_s, u"The license's id (see sorvane licenses)."_s, u"ID"_s},
        {u"set"_s,
         u"Any other attribute the provider knows, such as downloadlink1 or homepage1; may be "
         u"repeated."_s,
         u"KEY=VALUE"_s},
    };
}

// Fills the item from the options; reports whether any attribute was given.
bool applyAttributes(const Invocation &invocation, Content &content)
{
    // The call is made for its check alone. Its result is dropped, and the loop below passes on
    // the text as it was typed.
    if (invocation.isSet(u"license"_s)) {
        // Licenses are numbered; anything else is a typo the provider would store as it is.
        invocation.number(u"license"_s);
    }
    bool any = false;
    // The test is isSet and not a non-empty value, so --summary "" still adds the attribute, with
    // an empty text, and counts as a change for edit. The attribute's name can differ from the
    // option's: --license fills licensetype.
    for (const auto &[option, attribute] : attributeOptions) {
        if (invocation.isSet(option)) {
            content.addAttribute(attribute, invocation.value(option));
            any = true;
        }
    }
    for (const QString &pair : invocation.values(u"set"_s)) {
        // The first equals sign splits the pair, so a value may hold more of them: homepage1=a=b
        // gives the key homepage1 and the value a=b.
        const qsizetype equals = pair.indexOf(u'=');
        // Without an equals sign the index is -1 and left() returns the whole text; the check
        // below rejects that before the key is used. An index of 0, as in =x, means an empty key
        // and is rejected too. A pair such as changelog= passes and carries an empty value. The
        // lines after each check count on usageError not returning.
        const QString key = pair.left(equals);
        if (equals <= 0) {
            invocation.usageError(u"--set takes KEY=VALUE, not '%1'"_s.arg(pair));
        }
        // These two keys have options of their own: the name goes in through setName and the
        // category travels as a separate Category object. Letting them through would add a second,
        // competing value to the item. The comparison is exact, so only these lower-case spellings
        // are caught.
        if (key == u"name"_s || key == u"type"_s) {
            invocation.usageError(
                u"give the %1 with --%2"_s.arg(key, key == u"name"_s ? u"name"_s : u"category"_s));
        }
        content.addAttribute(key, pair.mid(equals + 1));
        any = true;
    }
    // Only edit uses this answer, to tell whether there is anything to send.
    return any;
}

// A file argument, or --remove instead of it: exactly one of the two.
bool removing(const Invocation &invocation, qsizetype fileIndex)
{
    const bool remove = invocation.isSet(u"remove"_s);
    // The two sides are equal in just the two wrong cases: --remove together with a file (true and
    // true), and neither of them (false and false). An empty FILE argument counts as none. When
    // this function returns false, the caller can therefore rely on a non-empty path at fileIndex.
    if (remove == !invocation.argument(fileIndex).isEmpty()) {
        invocation.usageError(remove ? u"give either FILE or --remove"_s
                                     : u"missing argument FILE (or --remove)"_s);
    }
    return remove;
}

// An upload: the metadata and what was done, with a progress bar on a terminal.
void sendUpload(Invocation &invocation, PostJob *job, const QJsonObject &data, const QString &done)
{
    // Declared outside the block because the report needs it after the progress object has gone.
    Metadata metadata;
    {
        // The object has to exist before fetch runs, or it would miss the job's progress signals.
        // The inner block destroys it before the report is printed, which ends the progress line
        // first; an exception from fetch ends it the same way.
        UploadProgress progress(job);
        metadata = invocation.session().fetch(job);
    }
    invocation.print(Report(data, metadata).line(done));
}

void publish(Invocation &invocation)
{
    Category category;
    category.setId(invocation.required(u"category"_s));
    Content content;
    content.setName(invocation.required(u"name"_s));
    // The result is ignored here, since a category and a name are enough to publish an item.
    applyAttributes(invocation, content);
    const auto answer =
        invocation.session().fetch(invocation.provider().addNewContent(category, content));
    // The provider may answer without an id; the sentence then falls back to the name alone. The
    // name shown is the one that was sent, not one read from the answer.
    const QString id = answer.value.id();
    invocation.print(Report(recordJson(answer.value), answer.metadata)
                         .line(id.isEmpty()
                                   ? u"Published %1."_s.arg(content.name())
                                   : u"Published content item %1: %2."_s.arg(id, content.name())));
}

void edit(Invocation &invocation)
{
    const QString id = invocation.argument(0);
    Content content;
    content.setName(invocation.value(u"name"_s));
    Category category;
    category.setId(invocation.value(u"category"_s));
    // applyAttributes has to stay first in this condition, because it also fills the item. Were
    // the name tested first, edit 1001 --name X --version 1.1 would stop at that test and send the
    // item without its version.
    if (!applyAttributes(invocation, content) && !invocation.isSet(u"name"_s) &&
        !invocation.isSet(u"category"_s)) {
        invocation.usageError(u"nothing to change: give --name, --category or an attribute"_s);
    }
    const auto answer =
        invocation.session().fetch(invocation.provider().editContent(category, id, content));
    invocation.print(Report(recordJson(answer.value), answer.metadata)
                         .line(u"Changed content item %1."_s.arg(id)));
}

void remove(Invocation &invocation)
{
    const QString id = invocation.argument(0);
    // Despite its name, confirm puts no question to the user, as the command's help says. It gets
    // the job, the data to report and the sentence for success.
    confirm(invocation, invocation.provider().deleteContent(id), {{u"id"_s, id}},
            u"Deleted content item %1."_s.arg(id));
}

void upload(Invocation &invocation)
{
    const QString id = invocation.argument(0);
    // This comes before the file is opened, so a wrong mix of FILE and --remove ends the command
    // without touching the disk.
    if (removing(invocation, 1)) {
        confirm(invocation, invocation.provider().deleteDownloadFile(id), {{u"id"_s, id}},
                u"Removed the download file of content item %1."_s.arg(id));
        return;
    }
    const QString path = invocation.argument(1);
    // The source must live until sendUpload returns: a streamed job reads from the open file while
    // the body goes out, and get() lends it the pointer without giving up ownership.
    const UploadSource source = openUpload(path);
    // Only the last part of the path is sent: themes/dusk.tar.gz is uploaded as dusk.tar.gz.
    const QString name = QFileInfo(path).fileName();
    Provider provider = invocation.provider();
    PostJob *job = source.streamed() ? provider.setDownloadFile(id, name, source.file.get())
                                     : provider.setDownloadFile(id, name, source.bytes);
    // The size comes from source.size because bytes is filled only for pipes and devices. JSON
    // numbers are doubles here, exact up to 2^53 bytes.
    sendUpload(invocation, job,
               {{u"id"_s, id}, {u"file"_s, name}, {u"bytes"_s, double(source.size)}},
               u"Uploaded %1 (%2) as the download file of content item %3."_s.arg(
                   name, humanSize(source.size), id));
}

void preview(Invocation &invocation)
{
    const QString id = invocation.argument(0);
    const QString number = invocation.argument(1);
    QJsonObject data{{u"id"_s, id}, {u"preview"_s, number}};
    if (removing(invocation, 2)) {
        confirm(invocation, invocation.provider().deletePreviewImage(id, number), data,
                u"Removed preview %1 of content item %2."_s.arg(number, id));
        return;
    }
    const QString path = invocation.argument(2);
    const UploadSource source = openUpload(path);
    const QString name = QFileInfo(path).fileName();
    // Added only after the removal branch, so the report of a removal holds just the id and the
    // preview number.
    data.insert(u"file"_s, name);
    Provider provider = invocation.provider();
    PostJob *job = source.streamed() ? provider.setPreviewImage(id, number, name, source.file.get())
                                     : provider.setPreviewImage(id, number, name, source.bytes);
    sendUpload(invocation, job, data,
               u"Uploaded %1 as preview %2 of content item %3."_s.arg(name, number, id));
}

void vote(Invocation &invocation)
{
    const QString id = invocation.argument(0);
    const uint rating = invocation.numberArgument(1, 100);
    const bool onComment = invocation.isSet(u"comment"_s);
    // Votes on comments go through the comment service, although the command itself is registered
    // under the content service.
    PostJob *job = onComment ? invocation.provider(Service::Comment).voteForComment(id, rating)
                             : invocation.provider().voteForContent(id, rating);
    // The cast is needed because QJsonValue has no constructor for uint and the choice would be
    // ambiguous. It loses nothing, as the rating is at most 100.
    confirm(invocation, job, {{u"id"_s, id}, {u"rating"_s, int(rating)}},
            u"Voted %1 on %2 %3."_s.arg(QString::number(rating),
                                        onComment ? u"comment"_s : u"content item"_s, id));
}

void comment(Invocation &invocation)
{
    const Comment::Type type = commentType(invocation, 0);
    // An omitted ID2 is sent as 0 and not as an empty text: comment content 1001 goes out with
    // 1001 and 0.
    const QString id2 = invocation.argument(2).isEmpty() ? u"0"_s : invocation.argument(2);
    // Read before the job is built, so a missing message stops the command before anything is
    // sent. The parent and the subject may stay empty.
    const QString message = invocation.required(u"message"_s);
    const auto answer = invocation.session().fetch(invocation.provider().addNewComment(
        type, invocation.argument(1), id2, invocation.value(u"parent"_s),
        invocation.value(u"subject"_s), message));
    const QString id = answer.value.id();
    invocation.print(
        Report(recordJson(answer.value), answer.metadata)
            .line(id.isEmpty() ? u"Posted the comment."_s : u"Posted comment %1."_s.arg(id)));
}

} // namespace

// This table is the only way to the handlers above, which are local to this file. The order of
// each entry's argument names must match the indexes its handler reads: FILE is argument 1 for
// upload but 2 for preview. Brackets mark an argument that may be left out, which the handler then
// has to deal with itself.
QList<Command> writingCommands()
{
    // Shared by upload and preview; the name must stay the one that removing() asks for.
    const QCommandLineOption removeOption(u"remove"_s, u"Remove the file instead."_s);
    return {
        {u"publish"_s,
         {},
         u"Publish a new content item"_s,
         u"Needs --category and --name; every other option sets one attribute of the item. "
         u"Providers want an account for this: give --user."_s,
         itemOptions(),
         Service::Content,
         publish,
         false,
         {u"sorvane --user demo publish --category 100 --name \"Dusk Lantern\" --version 1.0 --license 1"_s,
          u"sorvane --user demo publish --category 101 --name Quillicons --version 0.9"_s}},
        {u"edit"_s,
         {u"ID"_s},
         u"Change a content item"_s,
         u"Sends the name, the category and the attributes given; the protocol sends the name "
         u"and the category always, empty when they are not given."_s,
         itemOptions(),
         Service::Content,
         edit,
         false,
         {u"sorvane --user demo edit 1001 --version 1.1 --changelog \"Sharper edges\""_s}},
        {u"delete"_s,
         {u"ID"_s},
         u"Delete a content item"_s,
         u"Asks nothing: the item is gone once the provider says so."_s,
         {},
         Service::Content,
         remove,
         false,
         {u"sorvane --user demo delete 1113"_s}},
        {u"upload"_s,
         {u"ID"_s, u"[FILE]"_s},
         u"Upload the download file of a content item"_s,
         u"Sends FILE under its own name, or removes the item's file with --remove."_s,
         {removeOption},
         Service::Content,
         upload,
         false,
         {u"sorvane --user demo upload 1001 aurora-borealis-2.2.tar.gz"_s,
          u"sorvane --user demo upload 1001 --remove"_s}},
        {u"preview"_s,
         {u"ID"_s, u"NUMBER"_s, u"[FILE]"_s},
         u"Upload a preview picture of a content item"_s,
         u"Sends FILE as the item's preview picture NUMBER (1 for the first), or removes it "
         u"with --remove."_s,
         {removeOption},
         Service::Content,
         preview,
         false,
         {u"sorvane --user demo preview 1001 1 screenshot.png"_s,
          u"sorvane --user demo preview 1001 2 --remove"_s}},
        {u"vote"_s,
         {u"ID"_s, u"RATING"_s},
         u"Rate a content item or a comment"_s,
         u"RATING runs from 0 (worst) to 100 (best)."_s,
         {{u"comment"_s, u"ID names a comment, not a content item."_s}},
         Service::Content,
         vote,
         false,
         {u"sorvane --user demo vote 1001 80"_s, u"sorvane --user demo vote 3 100 --comment"_s}},
        {u"comment"_s,
         {u"TYPE"_s, u"ID"_s, u"[ID2]"_s},
         u"Comment on an object, or answer a comment"_s,
         u"TYPE, ID and ID2 name the object as for the comments command; --parent answers "
         u"the comment with that id."_s,
         {{u"message"_s, u"The comment's text (required)."_s, u"TEXT"_s},
          {u"subject"_s, u"The comment's subject line."_s, u"TEXT"_s},
          {u"parent"_s, u"Answer the comment with this id."_s, u"ID"_s}},
         Service::Comment,
         comment,
         false,
         {u"sorvane --user demo comment content 1001 --subject Thanks --message \"Works well.\""_s,
          u"sorvane --user demo comment content 1001 --parent 1 --message \"Fixed in 1.1.\""_s},
         {commentTypeChoices()}},
    };
}

} // namespace SorvaneCli
