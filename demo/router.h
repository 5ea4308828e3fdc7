#ifndef SORVANE_DEMO_ROUTER_H
#define SORVANE_DEMO_ROUTER_H

#include <ocsserver.h>

#include <functional>
#include <QList>
#include <QStringList>

namespace SorvaneDemo {

using LocalOcs::HttpRequest;
using LocalOcs::HttpResponse;

/// Maps OCS paths below the API root to handlers. A pattern is a path of segments where "{}"
/// stands for any one non-empty segment ("content/data/{}", "comments/data/{}/{}/{}"); the
/// percent-decoded values of those segments reach the handler in order.
class Router
{
public:
    using Handler = std::function<HttpResponse(const HttpRequest &, const QStringList &args)>;

    void add(const QByteArray &method, const QString &pattern, Handler handler);

    /// Answers a request whose path below the API root is `path` (still percent-encoded).
    /// A path that matches no pattern gets 404, one that matches with another method 405,
    /// both with an OCS envelope so that clients see a readable failure.
    HttpResponse dispatch(const HttpRequest &request, const QByteArray &path) const;

private:
    struct Route
    {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };
    QList<Route> m_routes;
};

/// An OCS failure answer with an HTTP status of its own.
HttpResponse ocsFailure(int httpStatus, int ocsStatus, const QByteArray &message);

} // namespace SorvaneDemo

#endif
