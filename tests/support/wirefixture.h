#ifndef SORVANE_TEST_WIREFIXTURE_H
#define SORVANE_TEST_WIREFIXTURE_H

// What the operations suites of every service share: an operation as a table cell, the one request
// it sends to the local server, the exact bytes of a multipart body, and the standard wire check
// (method, path, raw query, body, content type and user agent).

#include "jobfixture.h"

#include <functional>
#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QTest>

namespace Sorvane::Test {

/// An operation of Provider, as a cell of a test table.
using Operation = std::function<BaseJob *(Provider &)>;

/// One part of a multipart body: a text field, or a file when fileName is not null.
struct Part
{
    QByteArray name;
    QByteArray value;
    QByteArray fileName = {};
};

} // namespace Sorvane::Test

Q_DECLARE_METATYPE(Sorvane::Test::Operation)
Q_DECLARE_METATYPE(Sorvane::Test::Part)

namespace Sorvane::Test {

/// The multipart body the parts make with this boundary, byte for byte.
inline QByteArray multipart(const QByteArray &boundary, const QList<Part> &parts)
{
    QByteArray body;
    for (const Part &part : parts) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + part.name + '"';
        if (!part.fileName.isNull()) {
            body +=
                "; filename=\"" + part.fileName + "\"\r\nContent-Type: application/octet-stream";
        }
        body += "\r\n\r\n" + part.value + "\r\n";
    }
    return body + "--" + boundary + "--";
}

/// The boundary of a multipart request's Content-Type, or an empty array when it has none.
inline QByteArray multipartBoundary(const HttpRequest &request)
{
    const QByteArray prefix = "multipart/form-data; boundary=";
    const QByteArray type = request.header("Content-Type");
    return type.startsWith(prefix) ? type.mid(prefix.size()) : QByteArray();
}

/// The user agent of a request built by a provider without additional agent information.
inline QByteArray userAgent()
{
    return (QCoreApplication::applicationName() + QLatin1Char('/') +
            QCoreApplication::applicationVersion())
        .toUtf8();
}

/// Runs the job against the service's server, which answers every path with an empty OCS answer
/// (unless the test routed otherwise first), and returns the one request that reached it; an
/// empty request when the job is null, did not finish once, or sent more or less than one.
inline HttpRequest send(LocalService &service, BaseJob *job, bool routeEverything = true)
{
    if (routeEverything) {
        service.server.routePrefix(
            "/", [](const HttpRequest &) { return HttpResponse::ocs(QByteArray()); });
    }
    if (!job) {
        return {};
    }
    const JobOutcome outcome = runJob(job);
    if (!outcome.finishedOnce() || service.server.requestCount() != 1) {
        return {};
    }
    return service.server.lastRequest();
}

/// Whether the operation builds no job, sends nothing and logs nothing.
inline bool refuses(LocalService &service, const Operation &operation, Provider &provider)
{
    MessageCapture messages;
    const bool noJob = !operation(provider);
    QCoreApplication::processEvents();
    return noJob && service.server.requestCount() == 0 && service.platform->sentCount() == 0 &&
           messages.messages().isEmpty();
}

/// The columns of a wire table: operation, method, path, raw query and body bytes.
inline void addWireColumns()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("body");
}

/// One row of a wire table.
inline void wireRow(const char *name, const Operation &operation, const QByteArray &method,
                    const QByteArray &path, const QByteArray &query = {},
                    const QByteArray &body = {})
{
    QTest::newRow(name) << operation << method << path << query << body;
}

/// The check of a wire table's row: an invalid provider builds no job, the service's provider
/// sends exactly the row's request, form-encoded when it has a body, with the library's agent.
/// Call it with QVERIFY-style macros unwound: it records failures with QTest's own macros.
inline void checkWireRow(LocalService &service)
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, body);

    Provider invalid;
    QVERIFY(refuses(service, operation, invalid));
    const HttpRequest request = send(service, operation(service.provider));
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, path);
    QCOMPARE(request.query, query);
    QCOMPARE(request.body, body);
    if (method == "POST" || method == "PUT") {
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    }
    QCOMPARE(request.header("User-Agent"), userAgent());
}

/// The check of a multipart write: an invalid provider builds no job, and the service's provider
/// sends one POST to `path`, without a query, whose body is exactly `parts` under a boundary of
/// 65 bytes, with its Content-Length and the library's agent (the multipart path names the
/// client like every other request). It records failures with QTest's own macros.
inline void checkMultipartRequest(LocalService &service, const Operation &operation,
                                  const QByteArray &path, const QList<Part> &parts)
{
    Provider invalid;
    QVERIFY(refuses(service, operation, invalid));
    const HttpRequest request = send(service, operation(service.provider));
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, path);
    QCOMPARE(request.query, QByteArray());
    const QByteArray boundary = multipartBoundary(request);
    QCOMPARE(boundary.size(), 65);
    QCOMPARE(request.body, multipart(boundary, parts));
    QCOMPARE(request.header("Content-Length"), QByteArray::number(request.body.size()));
    QCOMPARE(request.header("User-Agent"), userAgent());
}

} // namespace Sorvane::Test

#endif
