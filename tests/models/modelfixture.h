#ifndef SORVANE_TEST_MODELFIXTURE_H
#define SORVANE_TEST_MODELFIXTURE_H

// What the model and future suites share: a store of invented content items served page by page
// from the local server, as "content/data" answers them.

#include "jobfixture.h"

#include <algorithm>
#include <functional>
#include <QByteArray>
#include <QList>
#include <QPair>

namespace Sorvane::Test {

/// The items "Item 0", "Item 1", ... with id 100 + n and rating n % 7; how a page is answered can
/// be bent per page to make the server fail or lie.
struct Shelf
{
    int size = 0;
    /// The "totalitems" a page announces (default: size).
    std::function<int(int page)> totalFor;
    /// The most records the server puts on a page, whatever was asked for (0: no bound).
    int maxPageSize = 0;
    /// Replaces the answer to a page where it returns an answer with a status other than 0.
    std::function<HttpResponse(int page)> answerFor;
};

inline QByteArray itemXml(int n)
{
    return "<content><id>" + QByteArray::number(100 + n) + "</id><name>Item " +
           QByteArray::number(n) + "</name><score>" + QByteArray::number(n % 7) +
           "</score><previewpic1>previews/" + QByteArray::number(n) +
           ".png</previewpic1></content>";
}

inline HttpResponse answerPage(const Shelf &shelf, const HttpRequest &request)
{
    const int page = request.queryValue(QStringLiteral("page")).toInt();
    int pageSize = request.queryValue(QStringLiteral("pagesize")).toInt();
    if (shelf.answerFor) {
        HttpResponse special = shelf.answerFor(page);
        if (special.status != 0) {
            return special;
        }
    }
    if (shelf.maxPageSize > 0) {
        pageSize = std::min(pageSize, shelf.maxPageSize);
    }
    QByteArray data;
    for (int i = page * pageSize; i < std::min((page + 1) * pageSize, shelf.size); ++i) {
        data += itemXml(i);
    }
    const int total = shelf.totalFor ? shelf.totalFor(page) : shelf.size;
    return HttpResponse::ocs(data, 100, {}, total, pageSize);
}

/// The answer a page gets from `answerFor` to be served normally.
inline HttpResponse servedNormally()
{
    HttpResponse response;
    response.status = 0;
    return response;
}

/// The names "Item from" .. "Item to - 1".
inline QStringList itemNames(int from, int to)
{
    QStringList names;
    for (int i = from; i < to; ++i) {
        names << QStringLiteral("Item %1").arg(i);
    }
    return names;
}

/// The (page, pagesize) pairs of the searches that reached the server, in order; each must be a
/// GET of content/data.
inline QList<QPair<int, int>> pagesAsked(const OcsServer &server)
{
    QList<QPair<int, int>> pages;
    for (const HttpRequest &request : server.requests()) {
        if (request.method != "GET" || request.path != "/ocs/v1/content/data") {
            pages.append({-1, -1});
            continue;
        }
        pages.append({request.queryValue(QStringLiteral("page")).toInt(),
                      request.queryValue(QStringLiteral("pagesize")).toInt()});
    }
    return pages;
}

/// The local service whose "content/data" serves the shelf; reset() empties the shelf.
/// Serves the shelf's content listing, a page at a time, on the service's server; a fresh shelf
/// for every test.
inline void serveShelf(LocalService &service, Shelf &shelf)
{
    shelf = Shelf();
    service.server.route("GET", "/ocs/v1/content/data", [&shelf](const HttpRequest &request) {
        return answerPage(shelf, request);
    });
}

} // namespace Sorvane::Test

#endif
