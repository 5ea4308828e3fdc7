// The commands of the community services: forums with their topics, events, and the
// achievements of content items with the writes that define them and record progress.

#include "communitycommands.h"

#include "allpages.h"
#include "commonoptions.h"
#include "failure.h"
#include "output.h"
#include "records.h"

#include <Sorvane/achievement.h>
#include <Sorvane/event.h>
#include <Sorvane/forum.h>
#include <Sorvane/itemdeletejob.h>
#include <Sorvane/itemputjob.h>
#include <Sorvane/postjob.h>
#include <Sorvane/recordjson.h>
#include <Sorvane/topic.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;
using namespace Sorvane;

namespace SorvaneCli {

namespace {

// Topics and events share this option. Its help text names the same two words that their table
// entries allow with sortWords(2), so these places have to change together. It has no default
// value, which lets sortMode() tell an absent --sort from a chosen order.
QCommandLineOption sortOption()
{
    return {u"sort"_s, u"Order the results: new or alpha. Default: the provider's own order."_s,
            u"ORDER"_s};
}

// --- forums and topics --------------------------------------------------------------------

void listForums(Invocation &invocation)
{
    const uint page = invocation.number(u"page"_s);
    const uint pageSize = invocation.number(u"pagesize"_s);
    const auto answer =
        invocation.session().fetch(invocation.provider().requestForums(page, pageSize));
    // The table needs the tree flattened, with sub-forums as rows of their own, while the report's
    // data is built from the top-level records. The two counts then differ: 2 forums with 3
    // sub-forums between them give 5 rows, and pagingLine() writes "Results 1-2 of 2 (page 0); 5
    // rows with their answers."
    QJsonArray rows;
    appendTreeRows(
        answer.value, 0, u"name"_s, [](const Forum &forum) { return recordJson(forum); }, rows);
    invocation.print(Report(recordRows(answer.value), answer.metadata)
                         .table({{u"ID"_s, u"id"_s},
                                 {u"Name"_s, u"name"_s},
                                 {u"Topics"_s, u"topics"_s},
                                 {u"Sub-forums"_s, u"childCount"_s},
                                 {u"Date"_s, u"date"_s, Format::Date}},
                                rows)
                         .line(pagingLine(answer.metadata, page, pageSize, answer.value.size(),
                                          u"results"_s, u"Nothing"_s, rows.size())));
}

void listTopics(Invocation &invocation)
{
    // INT_MAX is the upper bound handed to number(), so that the casts to int below cannot turn a
    // large page into a negative one.
    const uint page = invocation.number(u"page"_s, INT_MAX);
    const uint pageSize = invocation.number(u"pagesize"_s, INT_MAX);
    const Provider::SortMode sort = sortMode(invocation);
    Provider provider = invocation.provider();
    const QString forum = invocation.argument(0);
    const QString search = invocation.value(u"search"_s);
    const QString description = invocation.value(u"description"_s);
    // fetchPaged() supplies the page number and size for a request. The filters are read once
    // beforehand and captured by reference, so they stay the same from one page to the next; the
    // references hold because the locals outlive the call.
    const auto answer = fetchPaged(invocation, int(page), int(pageSize), [&](int number, int size) {
        return provider.requestTopics(forum, search, description, sort, number, size);
    });
    const QJsonArray rows = recordRows(answer.value);
    invocation.print(Report(rows, answer.metadata)
                         .table({{u"ID"_s, u"id"_s},
                                 {u"Date"_s, u"date"_s, Format::Date},
                                 {u"User"_s, u"user"_s},
                                 {u"Comments"_s, u"comments"_s},
                                 {u"Subject"_s, u"subject"_s}},
                                rows)
                         .line(pagingLine(answer.metadata, page, pageSize, answer.value.size(),
                                          u"results"_s, u"Nothing"_s)));
}

// Posts a topic and reports it from the command line's own values, because this write answers with
// metadata and no record. The new topic's id is therefore not part of the report's data.
void postTopic(Invocation &invocation)
{
    const QString forum = invocation.argument(0);
    const QString subject = invocation.required(u"subject"_s);
    const QString message = invocation.required(u"message"_s);
    const Metadata metadata =
        invocation.session().fetch(invocation.provider().postTopic(forum, subject, message));
    invocation.print(Report(QJsonObject{{u"forum"_s, forum}, {u"subject"_s, subject}}, metadata)
                         .line(u"Posted the topic \"%1\" in forum %2."_s.arg(subject, forum)));
}

// --- events -------------------------------------------------------------------------------

void listEvents(Invocation &invocation)
{
    // The date stays null unless --from is given, and is handed on that way. It is checked before
    // a request is made: 2024-02-30 has the right shape but is no calendar day, so it ends as a
    // usage error.
    QDate from;
    if (invocation.isSet(u"from"_s)) {
        from = QDate::fromString(invocation.value(u"from"_s), u"yyyy-MM-dd"_s);
        if (!from.isValid()) {
            invocation.usageError(
                u"--from takes a date as 2024-05-10, not '%1'"_s.arg(invocation.value(u"from"_s)));
        }
    }
    const uint page = invocation.number(u"page"_s, INT_MAX);
    const uint pageSize = invocation.number(u"pagesize"_s, INT_MAX);
    const Provider::SortMode sort = sortMode(invocation);
    Provider provider = invocation.provider();
    const QString country = invocation.value(u"country"_s);
    const QString search = invocation.value(u"search"_s);
    // Paged as in listTopics(). This overload of requestEvent() answers with a list; the one that
    // takes just an id answers with a single event.
    const auto answer = fetchPaged(invocation, int(page), int(pageSize), [&](int number, int size) {
        return provider.requestEvent(country, search, from, sort, number, size);
    });
    const QJsonArray rows = recordRows(answer.value);
    invocation.print(Report(rows, answer.metadata)
                         .table({{u"ID"_s, u"id"_s},
                                 {u"Start"_s, u"startDate"_s},
                                 {u"End"_s, u"endDate"_s},
                                 {u"Country"_s, u"country"_s},
                                 {u"City"_s, u"city"_s},
                                 {u"Name"_s, u"name"_s}},
                                rows)
                         .line(pagingLine(answer.metadata, page, pageSize, answer.value.size(),
                                          u"results"_s, u"Nothing"_s)));
}

void showEvent(Invocation &invocation)
{
    const QString id = invocation.argument(0);
    const auto answer = invocation.session().fetch(invocation.provider().requestEvent(id));
    // The request can succeed and still bring no event, which shows as an invalid record. That
    // becomes a failure with the Status exit, and the metadata goes along with it.
    if (!answer.value.isValid()) {
        throw Failure{Exit::Status, u"the provider has no event "_s + id, answer.metadata};
    }
    const QJsonObject record = recordJson(answer.value);
    QList<Column> fields = {
        {u"ID"_s, u"id"_s},
        {u"Name"_s, u"name"_s},
        {u"User"_s, u"user"_s},
        {u"Start"_s, u"startDate"_s},
        {u"End"_s, u"endDate"_s},
        {u"City"_s, u"city"_s},
        {u"Country"_s, u"country"_s},
        {u"Latitude"_s, u"latitude"_s},
        {u"Longitude"_s, u"longitude"_s},
        {u"Home page"_s, u"homepage"_s},
        {u"Description"_s, u"description"_s},
    };
    // Whatever else the provider says about the event, under its own element names.
    for (const QString &key : answer.value.extendedAttributes().keys()) {
        // The column key uses the dot to step into the nested extendedAttributes object, so
        // "price" is looked up as extendedAttributes.price. A name with a dot of its own could not
        // be told from a deeper path and gets no line.
        if (!key.contains(u'.')) {
            fields.append({key, u"extendedAttributes."_s + key});
        }
    }
    invocation.print(Report(record, answer.metadata).details(fields, record));
}

// --- achievements -------------------------------------------------------------------------

QString progressText(const QVariant &progress)
{
    // A list of names needs its own branch because QVariant turns a string list into text just
    // when it holds a single entry. The names short and walk become "short, walk", while 3 and 0.5
    // go through toString().
    if (progress.metaType() == QMetaType::fromType<QStringList>()) {
        return progress.toStringList().join(u", "_s);
    }
    return progress.toString();
}

// Lists a content item's achievements, with the id and the person going into the request as
// filters. Unlike the topic and event lists it has no paging, so no line about pages closes the
// table.
void listAchievements(Invocation &invocation)
{
    const auto answer = invocation.session().fetch(invocation.provider().requestAchievements(
        invocation.argument(0), invocation.argument(1), invocation.value(u"person"_s)));
    QJsonArray rows;
    for (const Achievement &achievement : answer.value) {
        // The row is a copy for the table with two joined texts put in; dependencies 1 and 3, for
        // example, read "1, 3". The report's data is built afresh from the records, so these texts
        // stay out of it.
        QJsonObject row = recordJson(achievement);
        row.insert(u"progressText"_s, progressText(achievement.progress()));
        row.insert(u"dependsOn"_s, QStringList(achievement.dependencies()).join(u", "_s));
        rows.append(row);
    }
    invocation.print(Report(recordRows(answer.value), answer.metadata)
                         .table({{u"ID"_s, u"id"_s},
                                 {u"Name"_s, u"name"_s},
                                 {u"Type"_s, u"type"_s},
                                 {u"Visibility"_s, u"visibility"_s},
                                 {u"Points"_s, u"points"_s},
                                 {u"Steps"_s, u"steps"_s},
                                 {u"Depends on"_s, u"dependsOn"_s},
                                 {u"Progress"_s, u"progressText"_s}},
                                rows));
}

// One set of options serves both add-achievement and edit-achievement, which is why --name is not
// marked as required here: addAchievement() asks for it itself, and an edit may leave it out. The
// names must match those that applyAchievementOptions() reads.
QList<QCommandLineOption> achievementOptions()
{
    return {
        {u"name"_s, u"The achievement's name."_s, u"NAME"_s},
        {u"description"_s, u"What the achievement is."_s, u"TEXT"_s},
        {u"explanation"_s, u"How to reach it."_s, u"TEXT"_s},
        {u"points"_s, u"The points it is worth."_s, u"N"_s},
        {u"image"_s, u"Its picture: a web address, or a local file sent as its path."_s,
         u"URL|FILE"_s},
        {u"type"_s, u"flowing, stepped, namedsteps or set."_s, u"TYPE"_s},
        {u"visibility"_s, u"visible, dependents or secret."_s, u"WORD"_s},
        {u"steps"_s, u"The number of steps."_s, u"N"_s},
        {u"depends"_s,
         u"The id of an achievement this one depends on; may be repeated or list several "
         u"separated by commas."_s,
         u"ID"_s},
        {u"option"_s, u"An option (a named step, a member of a set); may be repeated."_s,
         u"TEXT"_s},
    };
}

QList<Choices> achievementChoices()
{
    return {
        {u"type"_s, {u"flowing"_s, u"stepped"_s, u"namedsteps"_s, u"set"_s}},
        {u"visibility"_s, {u"visible"_s, u"dependents"_s, u"secret"_s}},
    };
}

// Fills the achievement from the options given; reports whether any was.
bool applyAchievementOptions(const Invocation &invocation, Achievement &achievement)
{
    bool any = false;
    // The text fields go by whether the option was given, not by what it holds, so --description
    // "" empties the description of an existing achievement and counts as a change.
    const auto text = [&](const QString &option, void (Achievement::*set)(const QString &)) {
        if (invocation.isSet(option)) {
            (achievement.*set)(invocation.value(option));
            any = true;
        }
    };
    text(u"name"_s, &Achievement::setName);
    text(u"description"_s, &Achievement::setDescription);
    text(u"explanation"_s, &Achievement::setExplanation);
    if (invocation.isSet(u"points"_s)) {
        achievement.setPoints(int(invocation.number(u"points"_s, INT_MAX)));
        any = true;
    }
    if (invocation.isSet(u"steps"_s)) {
        achievement.setSteps(int(invocation.number(u"steps"_s, INT_MAX)));
        any = true;
    }
    if (invocation.isSet(u"image"_s)) {
        const QString image = invocation.value(u"image"_s);
        // Strict parsing rejects text that is not a proper URL instead of repairing it, so "my
        // icon.png" with its space goes to the file branch too. A relative path such as
        // icons/cup.png is resolved against the current directory.
        const QUrl url(image, QUrl::StrictMode);
        // A text without a scheme is a file here.
        achievement.setImage(url.isValid() && !url.scheme().isEmpty()
                                 ? url
                                 : QUrl::fromLocalFile(QFileInfo(image).absoluteFilePath()));
        any = true;
    }
    // The command's Choices hold the words that the library's conversions know.
    if (const QString word = invocation.choice(u"type"_s); !word.isEmpty()) {
        achievement.setType(Achievement::stringToAchievementType(word));
        any = true;
    }
    if (const QString word = invocation.choice(u"visibility"_s); !word.isEmpty()) {
        achievement.setVisibility(Achievement::stringToAchievementVisibility(word));
        any = true;
    }
    // list() splits at commas, so --depends 3,4 gives two ids. The setter receives the whole new
    // list: on an edit, ids not repeated here are dropped.
    if (invocation.isSet(u"depends"_s)) {
        achievement.setDependencies(invocation.list(u"depends"_s));
        any = true;
    }
    // values() takes each --option whole, so a step's name may contain a comma. As above, the
    // given ones take the place of those held before.
    if (invocation.isSet(u"option"_s)) {
        achievement.setOptions(invocation.values(u"option"_s));
        any = true;
    }
    // editAchievement() refuses to send anything when this is false; addAchievement() ignores it,
    // since its name is required anyway.
    return any;
}

// Builds the achievement from an empty one plus the options. required() comes first, so a command
// without --name is turned away before the request; applyAchievementOptions() then sets the same
// name once more, which changes nothing.
void addAchievement(Invocation &invocation)
{
    Achievement achievement;
    achievement.setName(invocation.required(u"name"_s));
    applyAchievementOptions(invocation, achievement);
    const QString content = invocation.argument(0);
    const auto answer =
        invocation.session().fetch(invocation.provider().addNewAchievement(content, achievement));
    // The success text depends on whether the provider's answer names the new id. The
    // achievement's name in both texts is the one that was sent, not the one in the answer.
    const QString id = answer.value.id();
    invocation.print(Report(recordJson(answer.value), answer.metadata)
                         .line(id.isEmpty() ? u"Added the achievement %1."_s.arg(achievement.name())
                                            : u"Added achievement %1 of content item %2: %3."_s.arg(
                                                  id, content, achievement.name())));
}

// The protocol sends every field of the achievement: the one the provider holds is fetched
// first, so that what the command line leaves out stays as it is.
void editAchievement(Invocation &invocation)
{
    const QString content = invocation.argument(0);
    const QString id = invocation.argument(1);
    Provider provider = invocation.provider();
    const auto current =
        invocation.session().fetch(provider.requestAchievements(content, id, QString()));
    // The request yields a list even for a single id, so the wanted entry is picked by an exact
    // match. An empty list, or one with other ids, ends in the failure below before anything is
    // written.
    const auto found = std::find_if(current.value.cbegin(), current.value.cend(),
                                    [&id](const Achievement &a) { return a.id() == id; });
    if (found == current.value.cend()) {
        throw Failure{Exit::Status, u"content item %1 has no achievement %2"_s.arg(content, id),
                      current.metadata};
    }
    // Works on a copy, as the iterator points into the constant answer. The options are laid over
    // the fetched record, so the check for an edit without options comes after the read but still
    // before the write. With --points 25 alone, the name, steps and other fields keep their
    // fetched values.
    Achievement achievement = *found;
    if (!applyAchievementOptions(invocation, achievement)) {
        invocation.usageError(u"nothing to change: give --name or another field"_s);
    }
    const Metadata metadata =
        invocation.session().fetch(provider.editAchievement(content, id, achievement));
    invocation.print(Report(recordJson(achievement), metadata)
                         .line(u"Changed achievement %1 of content item %2."_s.arg(id, content)));
}

// Sends the deletion at once, with no lookup first. The answer holds no record, so the two ids
// from the command line make up the report's data.
void deleteAchievement(Invocation &invocation)
{
    const QString content = invocation.argument(0);
    const QString id = invocation.argument(1);
    const Metadata metadata =
        invocation.session().fetch(invocation.provider().deleteAchievement(content, id));
    invocation.print(Report(QJsonObject{{u"contentId"_s, content}, {u"id"_s, id}}, metadata)
                         .line(u"Deleted achievement %1 of content item %2."_s.arg(id, content)));
}

// Several values, or --set, are the names reached of a set; one value is a whole number of
// steps, a fraction, or a step's name, as it reads.
QVariant progressValue(const Invocation &invocation)
{
    // Argument 0 is the achievement's id, and the values follow it. Calling first() on an empty
    // list is undefined, so the steps further down depend on usageError() not returning.
    const QStringList values = invocation.arguments(1);
    if (values.isEmpty()) {
        invocation.usageError(u"missing argument VALUE"_s);
    }
    // The option matters for a single name: --set 3 gives a list holding "3", while a bare 3 would
    // be read as a number of steps.
    if (invocation.isSet(u"set"_s) || values.size() > 1) {
        return values;
    }
    bool ok = false;
    // Whole numbers are tried first because toFloat() accepts them too, and 3 would then be passed
    // on as a fraction. So 3 becomes an int, 0.5 and 1.0 become floats, and adept fails both tests
    // and stays text. The variant's type carries this choice to the request.
    const int steps = values.first().toInt(&ok);
    if (ok) {
        return steps;
    }
    const float fraction = values.first().toFloat(&ok);
    if (ok) {
        return fraction;
    }
    return values.first();
}

void setProgress(Invocation &invocation)
{
    const QString id = invocation.argument(0);
    const QVariant progress = progressValue(invocation);
    const auto answer = invocation.session().fetch(invocation.provider().setAchievementProgress(
        id, progress, QDateTime::currentDateTimeUtc()));
    QJsonObject data = recordJson(answer.value);
    // An answer without a valid record is not a failure here: the data is then put together from
    // the id and the value sent. The printed line uses the value sent in both cases.
    if (!answer.value.isValid()) {
        data = {{u"id"_s, id}, {u"progress"_s, toJsonValue(progress)}};
    }
    invocation.print(
        Report(data, answer.metadata)
            .line(u"Set the progress of achievement %1 to %2."_s.arg(id, progressText(progress))));
}

// Needs the achievement's id alone, without the content item that the edit and delete commands
// take.
void resetProgress(Invocation &invocation)
{
    const QString id = invocation.argument(0);
    const Metadata metadata =
        invocation.session().fetch(invocation.provider().resetAchievementProgress(id));
    invocation.print(Report(QJsonObject{{u"id"_s, id}}, metadata)
                         .line(u"Reset the progress of achievement %1."_s.arg(id)));
}

} // namespace

// This table is the way into the handlers above, which are local to this source. The flag after
// the handler is true for the commands that list or show and false for those that write. Handlers
// read their options by name, so an option renamed here has to be renamed in its handler as well.
QList<Command> communityCommands()
{
    // pagingOptions() brings defaults, page 0 and 10 per page, so the list handlers get numbers
    // even when neither option is given. The choices at the end of an entry are what choice()
    // checks against; sortWords(2) limits --sort to new and alpha, which sortMode() turns into 0
    // and 1.
    return {
        {u"forums"_s,
         {},
         u"List the forums with their sub-forums"_s,
         u"Sub-forums are indented under their forum; the ids are what topics and post-topic "
         u"take."_s,
         pagingOptions(),
         Service::Forum,
         listForums,
         true,
         {u"sorvane forums"_s, u"sorvane forums --pagesize 2"_s}},
        {u"topics"_s,
         {u"FORUM"_s},
         u"List the topics of a forum"_s,
         u"Lists the topics of the forum with the id FORUM that match --search (subject and "
         u"text) and --description (text)."_s,
         QList<QCommandLineOption>{
             {u"search"_s, u"Only topics whose subject or text holds TEXT."_s, u"TEXT"_s},
             {u"description"_s, u"Only topics whose text holds TEXT."_s, u"TEXT"_s},
             sortOption(),
             allPagesOption(),
             maxRecordsOption()} +
             pagingOptions(),
         Service::Forum,
         listTopics,
         true,
         {u"sorvane topics 4"_s, u"sorvane topics 4 --search fonts --sort alpha"_s},
         {{u"sort"_s, sortWords(2)}}},
        {u"post-topic"_s,
         {u"FORUM"_s},
         u"Post a new topic in a forum"_s,
         u"Needs --subject and --message. Providers want an account for this: give --user."_s,
         {{u"subject"_s, u"The topic's subject line (required)."_s, u"TEXT"_s},
          {u"message"_s, u"The topic's text (required)."_s, u"TEXT"_s}},
         Service::Forum,
         postTopic,
         false,
         {u"sorvane --user demo post-topic 5 --subject \"Blank panel icons\" --message \"They come back after a restart.\""_s}},
        {u"events"_s,
         {},
         u"List events, by country, text and start date"_s,
         u"Lists the events in --country that match --search and are on from the date --from "
         u"(YYYY-MM-DD)."_s,
         QList<QCommandLineOption>{
             {u"country"_s, u"Only events in this country (as the provider writes it, DE)."_s,
              u"CODE"_s},
             {u"search"_s, u"Only events that match TEXT."_s, u"TEXT"_s},
             {u"from"_s, u"Only events from this day on."_s, u"DATE"_s},
             sortOption(),
             allPagesOption(),
             maxRecordsOption()} +
             pagingOptions(),
         Service::Event,
         listEvents,
         true,
         {u"sorvane events --country DE"_s, u"sorvane events --from 2024-06-01 --sort alpha"_s},
         {{u"sort"_s, sortWords(2)}}},
        {u"event"_s,
         {u"ID"_s},
         u"Show one event"_s,
         u"Shows the event's fields and whatever else the provider says about it."_s,
         {},
         Service::Event,
         showEvent,
         true,
         {u"sorvane event 1"_s}},
        {u"achievements"_s,
         {u"CONTENT-ID"_s, u"[ACHIEVEMENT-ID]"_s},
         u"List the achievements of a content item"_s,
         u"Lists the item's achievements, or the one of ACHIEVEMENT-ID, with the progress of "
         u"the person of --person."_s,
         {{u"person"_s, u"Show the progress of the person NAME."_s, u"NAME"_s}},
         Service::Achievement,
         listAchievements,
         true,
         {u"sorvane achievements 1083"_s, u"sorvane achievements 1083 2 --person demo"_s}},
        {u"add-achievement"_s,
         {u"CONTENT-ID"_s},
         u"Define a new achievement of a content item"_s,
         u"Needs --name; the other options set the achievement's fields."_s,
         achievementOptions(),
         Service::Achievement,
         addAchievement,
         false,
         {u"sorvane --user demo add-achievement 1083 --name \"Long haul\" --type stepped --steps 10 --points 30"_s},
         achievementChoices()},
        {u"edit-achievement"_s,
         {u"CONTENT-ID"_s, u"ACHIEVEMENT-ID"_s},
         u"Change an achievement of a content item"_s,
         u"Fetches the achievement and sends it back with the fields given changed."_s,
         achievementOptions(),
         Service::Achievement,
         editAchievement,
         false,
         {u"sorvane --user demo edit-achievement 1083 2 --points 25 --visibility secret"_s},
         achievementChoices()},
        {u"delete-achievement"_s,
         {u"CONTENT-ID"_s, u"ACHIEVEMENT-ID"_s},
         u"Delete an achievement of a content item"_s,
         u"Asks nothing: the achievement is gone once the provider says so."_s,
         {},
         Service::Achievement,
         deleteAchievement,
         false,
         {u"sorvane --user demo delete-achievement 1001 5"_s}},
        {u"progress"_s,
         {u"ACHIEVEMENT-ID"_s, u"VALUE..."_s},
         u"Set your progress towards an achievement"_s,
         u"VALUE is a number of steps, a fraction (0.5) or a step's name; several values, "
         u"or --set, are the names reached of a set achievement."_s,
         {{u"set"_s, u"The values are the names reached of a set achievement."_s}},
         Service::Achievement,
         setProgress,
         false,
         {u"sorvane --user demo progress 2 3"_s, u"sorvane --user demo progress 3 adept"_s,
          u"sorvane --user demo progress 4 --set short walk"_s}},
        {u"reset-progress"_s,
         {u"ACHIEVEMENT-ID"_s},
         u"Reset your progress towards an achievement"_s,
         u"Asks nothing: the progress is gone once the provider says so."_s,
         {},
         Service::Achievement,
         resetProgress,
         false,
         {u"sorvane --user demo reset-progress 1"_s}},
    };
}

} // namespace SorvaneCli
