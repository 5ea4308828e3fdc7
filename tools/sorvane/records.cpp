#include "records.h"

#include <Sorvane/category.h>
#include <Sorvane/comment.h>
#include <Sorvane/content.h>
#include <Sorvane/distribution.h>
#include <Sorvane/downloaddescription.h>
#include <Sorvane/downloaditem.h>
#include <Sorvane/homepageentry.h>
#include <Sorvane/homepagetype.h>
#include <Sorvane/icon.h>
#include <Sorvane/knowledgebaseentry.h>
#include <Sorvane/license.h>
#include <Sorvane/metadata.h>
#include <Sorvane/provider.h>

#include <QDateTime>
#include <QMap>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace Sorvane;

namespace SorvaneCli {

QJsonValue jsonDateTime(const QDateTime &value)
{
    return value.isValid() ? QJsonValue(value.toString(Qt::ISODate)) : QJsonValue();
}

QJsonValue jsonDate(const QDate &value)
{
    return value.isValid() ? QJsonValue(value.toString(Qt::ISODate)) : QJsonValue();
}

QJsonValue jsonUrl(const QUrl &value)
{
    return value.isEmpty() ? QJsonValue() : QJsonValue(value.toString());
}

namespace {

// Providers send an empty "tags" element as often as none; neither is a tag worth listing.
QJsonArray strings(const QList<QString> &values)
{
    QJsonArray array;
    for (const QString &value : values) {
        if (!value.isEmpty()) {
            array.append(value);
        }
    }
    return array;
}

QJsonObject map(const QMap<QString, QString> &values)
{
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        object.insert(it.key(), it.value());
    }
    return object;
}

// Catalogue numbers are unsigned with all bits set until the provider sends one; JSON numbers
// are doubles, which hold every uint exactly.
QJsonValue number(uint value) { return double(value); }

} // namespace

QJsonObject toJson(const Provider &provider)
{
    const std::pair<QString, QString> versions[] = {
        {u"person"_s, provider.personServiceVersion()},
        {u"friend"_s, provider.friendServiceVersion()},
        {u"message"_s, provider.messageServiceVersion()},
        {u"achievement"_s, provider.achievementServiceVersion()},
        {u"activity"_s, provider.activityServiceVersion()},
        {u"content"_s, provider.contentServiceVersion()},
        {u"fan"_s, provider.fanServiceVersion()},
        {u"forum"_s, provider.forumServiceVersion()},
        {u"knowledgebase"_s, provider.knowledgebaseServiceVersion()},
        {u"event"_s, provider.eventServiceVersion()},
        {u"comment"_s, provider.commentServiceVersion()},
        {u"buildservice"_s, provider.buildServiceVersion()},
        {u"config"_s, provider.configServiceVersion()},
        {u"privatedata"_s, provider.privateDataServiceVersion()},
    };
    QJsonObject services;
    for (const auto &[service, version] : versions) {
        if (!version.isEmpty()) {
            services.insert(service, version);
        }
    }
    return {
        {u"name"_s, provider.name()},
        {u"baseUrl"_s, provider.baseUrl().toString()},
        {u"icon"_s, jsonUrl(provider.icon())},
        {u"registerUrl"_s, provider.getRegisterAccountUrl()},
        {u"services"_s, services},
    };
}

QJsonObject toJson(const Metadata &metadata)
{
    static const QString errors[] = {u"success"_s, u"transport"_s, u"status"_s};
    QJsonObject object{
        {u"error"_s, errors[metadata.error()]},   {u"status"_s, metadata.statusString()},
        {u"statusCode"_s, metadata.statusCode()}, {u"message"_s, metadata.message()},
        {u"totalItems"_s, metadata.totalItems()}, {u"itemsPerPage"_s, metadata.itemsPerPage()},
    };
    if (!metadata.resultingId().isEmpty()) {
        object.insert(u"resultingId"_s, metadata.resultingId());
    }
    return object;
}

QJsonObject toJson(const Category &category)
{
    return {
        {u"id"_s, category.id()},
        {u"name"_s, category.name()},
        {u"displayName"_s, category.displayName()},
    };
}

QJsonObject toJson(const License &license)
{
    return {
        {u"id"_s, number(license.id())},
        {u"name"_s, license.name()},
        {u"url"_s, jsonUrl(license.url())},
    };
}

QJsonObject toJson(const Distribution &distribution)
{
    return {{u"id"_s, number(distribution.id())}, {u"name"_s, distribution.name()}};
}

QJsonObject toJson(const HomePageType &type)
{
    return {{u"id"_s, number(type.id())}, {u"name"_s, type.name()}};
}

QJsonObject toJson(const Content &content)
{
    QJsonArray icons;
    for (const Icon &icon : content.icons()) {
        icons.append(QJsonObject{
            {u"url"_s, jsonUrl(icon.url())},
            {u"width"_s, number(icon.width())},
            {u"height"_s, number(icon.height())},
        });
    }
    QJsonArray videos;
    for (const QUrl &video : Content(content).videos()) {
        videos.append(video.toString());
    }
    return {
        {u"id"_s, content.id()},
        {u"name"_s, content.name()},
        {u"downloads"_s, content.downloads()},
        {u"numberOfComments"_s, content.numberOfComments()},
        {u"rating"_s, content.rating()},
        {u"created"_s, jsonDateTime(content.created())},
        {u"updated"_s, jsonDateTime(content.updated())},
        {u"icons"_s, icons},
        {u"videos"_s, videos},
        {u"tags"_s, strings(content.tags())},
        {u"attributes"_s, map(content.attributes())},
    };
}

QJsonObject toJson(const DownloadDescription &download)
{
    return {
        {u"id"_s, download.id()},
        {u"type"_s, int(download.type())},
        {u"hasPrice"_s, download.hasPrice()},
        {u"category"_s, download.category()},
        {u"name"_s, download.name()},
        {u"link"_s, download.link()},
        {u"distributionType"_s, download.distributionType()},
        {u"priceReason"_s, download.priceReason()},
        {u"priceAmount"_s, download.priceAmount()},
        {u"gpgFingerprint"_s, download.gpgFingerprint()},
        {u"gpgSignature"_s, download.gpgSignature()},
        {u"packageName"_s, download.packageName()},
        {u"repository"_s, download.repository()},
        {u"size"_s, number(download.size())},
        {u"tags"_s, strings(download.tags())},
    };
}

QJsonObject toJson(DownloadItem item)
{
    return {
        {u"url"_s, jsonUrl(item.url())},
        {u"mimeType"_s, item.mimeType()},
        {u"packageName"_s, item.packageName()},
        {u"packageRepository"_s, item.packageRepository()},
        {u"gpgFingerprint"_s, item.gpgFingerprint()},
        {u"gpgSignature"_s, item.gpgSignature()},
        {u"type"_s, int(item.type())},
    };
}

QJsonObject toJson(const Comment &comment)
{
    return {
        {u"id"_s, comment.id()},       {u"subject"_s, comment.subject()},
        {u"text"_s, comment.text()},   {u"childCount"_s, comment.childCount()},
        {u"user"_s, comment.user()},   {u"date"_s, jsonDateTime(comment.date())},
        {u"score"_s, comment.score()}, {u"children"_s, toJsonArray(comment.children())},
    };
}

QJsonObject toJson(const KnowledgeBaseEntry &entry)
{
    return {
        {u"id"_s, entry.id()},
        {u"contentId"_s, entry.contentId()},
        {u"user"_s, entry.user()},
        {u"status"_s, entry.status()},
        {u"changed"_s, jsonDateTime(entry.changed())},
        {u"name"_s, entry.name()},
        {u"description"_s, entry.description()},
        {u"answer"_s, entry.answer()},
        {u"comments"_s, entry.comments()},
        {u"detailPage"_s, jsonUrl(entry.detailPage())},
        {u"extendedAttributes"_s, map(entry.extendedAttributes())},
    };
}

} // namespace SorvaneCli
