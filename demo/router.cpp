/*
 * Finds the handler for a request by comparing its path, segment by segment, with the patterns
 * given to Router::add(), in the order they were added. dispatch() runs the first route whose
 * pattern and method both fit. If only patterns fit, the answer lists their methods.
 */
#include "router.h"

#include <QUrl>

namespace SorvaneDemo {

namespace {

const QString anySegment = QStringLiteral("{}");

QStringList splitPath(const QByteArray &path)
{
    QList<QByteArray> raw = path.split('/');
    // "content/categories/" is the same resource as "content/categories".
    if (raw.size() > 1 && raw.constLast().isEmpty()) {
        raw.removeLast();
    }
    QStringList segments;
    segments.reserve(raw.size());
    for (const QByteArray &segment : std::as_const(raw)) {
        // Decoded only after the split, so an encoded slash stays inside its segment: "a%2Fb" is
        // the single segment "a/b".
        segments.append(QUrl::fromPercentEncoding(segment));
    }
    return segments;
}

bool matches(const QStringList &pattern, const QStringList &segments, QStringList &args)
{
    if (pattern.size() != segments.size()) {
        return false;
    }
    // dispatch() passes the same list for each route, so values from a partial match before must
    // go.
    args.clear();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == anySegment) {
            if (segments.at(i).isEmpty()) {
                return false;
            }
            args.append(segments.at(i));
        } else if (pattern.at(i) != segments.at(i)) {
            return false;
        }
    }
    return true;
}

} // namespace

void Router::add(const QByteArray &method, const QString &pattern, Handler handler)
{
    m_routes.append({method, pattern.split(QLatin1Char('/')), std::move(handler)});
}

HttpResponse Router::dispatch(const HttpRequest &request, const QByteArray &path) const
{
    const QStringList segments = splitPath(path);
    QByteArrayList allowed;
    QStringList args;
    for (const Route &route : m_routes) {
        if (!matches(route.segments, segments, args)) {
            continue;
        }
        if (route.method == request.method) {
            return route.handler(request, args);
        }
        // The search goes on, since a later route may have the same path with the right method. A
        // method that fits through two patterns is listed once.
        if (!allowed.contains(route.method)) {
            allowed.append(route.method);
        }
    }
    if (!allowed.isEmpty()) {
        return ocsFailure(405, 999, "method not allowed").header("Allow", allowed.join(", "));
    }
    return ocsFailure(404, 999, "unknown request");
}

HttpResponse ocsFailure(int httpStatus, int ocsStatus, const QByteArray &message)
{
    HttpResponse response = HttpResponse::ocs(QByteArray(), ocsStatus, message);
    response.status = httpStatus;
    return response;
}

} // namespace SorvaneDemo
