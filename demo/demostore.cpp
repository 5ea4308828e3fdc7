#include "demostore.h"

#include <ocsserver.h>

#include <cstdio>
#include <QDir>
#include <QFile>

namespace SorvaneDemo {

using LocalOcs::OcsServer;

namespace {

// The provider file template names its base URL through this token, so that the file can be
// written once and served for whatever port the server got.
const QByteArray baseUrlToken = "@BASE_URL@";

// The request line and the status only: headers stay out of the log, credentials with them.
LocalOcs::Handler logged(LocalOcs::Handler handler, bool verbose)
{
    if (!verbose) {
        return handler;
    }
    return [handler = std::move(handler)](const HttpRequest &request) {
        const HttpResponse response = handler(request);
        QByteArray target = request.path;
        if (!request.query.isEmpty()) {
            target += '?' + request.query;
        }
        const QByteArray line =
            request.method + ' ' + target + " -> " + QByteArray::number(response.status) + '\n';
        std::fputs(line.constData(), stderr);
        std::fflush(stderr);
        return response;
    };
}

} // namespace

QString DemoStore::apiPath() { return QStringLiteral("ocs/v1/"); }

DemoStore::DemoStore(const QString &dataDir, const Account &account)
    : m_dataDir(dataDir), m_account(account), m_content(m_catalogue, m_files),
      m_knowledgeBase(
          m_files, [this](const QString &id) { return m_content.contains(id); },
          [this](const QString &id) { return m_comments.count(QStringLiteral("7"), id); })
{
    // Comments name their objects by the comment types of the protocol: 1 for content items,
    // 7 for knowledge-base entries.
    m_content.setCommentCounter(
        [this](const QString &id) { return m_comments.count(QStringLiteral("1"), id); });
    m_comments.addTarget(QStringLiteral("1"),
                         [this](const QString &id) { return m_content.contains(id); });
    m_comments.addTarget(QStringLiteral("7"),
                         [this](const QString &id) { return m_knowledgeBase.contains(id); });
    m_community.setContentLookup([this](const QString &id) { return m_content.contains(id); });
}

bool DemoStore::load(QString &error)
{
    if (!QDir(m_dataDir).exists()) {
        error = m_dataDir + QStringLiteral(": no such data folder");
        return false;
    }
    if (!loadText(QStringLiteral("providers.xml"), m_providerTemplate, error) ||
        !loadText(QStringLiteral("icon.svg"), m_icon, error)) {
        return false;
    }
    if (!m_providerTemplate.contains(baseUrlToken)) {
        error = QDir(m_dataDir).filePath(QStringLiteral("providers.xml")) +
                QStringLiteral(": the template does not mention ") +
                QString::fromLatin1(baseUrlToken);
        return false;
    }
    // The catalogue first, which the items refer to, then the items, which knowledge-base
    // entries refer to, and the comments last, which may be about either.
    if (!m_catalogue.load(m_dataDir, error) || !m_content.load(m_dataDir, error) ||
        !m_knowledgeBase.load(m_dataDir, error) || !m_comments.load(m_dataDir, error)) {
        return false;
    }
    // Forums, events and achievements after the items, which achievements belong to.
    if (!m_community.load(m_dataDir, error)) {
        return false;
    }
    if (!m_build.load(m_dataDir, error) || !m_accountData.load(m_dataDir, error)) {
        return false;
    }
    // Persons, friendships, fans (of the items), messages and activities.
    if (!m_social.load(m_dataDir, m_account.user(), error)) {
        return false;
    }
    m_catalogue.addRoutes(m_api);
    m_content.addRoutes(m_api, m_account);
    m_comments.addRoutes(m_api, m_account);
    m_knowledgeBase.addRoutes(m_api);
    m_community.addRoutes(m_api, m_account);
    m_build.addRoutes(m_api, m_account);
    m_accountData.addRoutes(m_api, m_account);
    m_social.addRoutes(m_api, m_account);
    return true;
}

bool DemoStore::loadText(const QString &fileName, QByteArray &text, QString &error) const
{
    const QString path = QDir(m_dataDir).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    text = file.readAll();
    return true;
}

QByteArray DemoStore::providerFile(const QUrl &baseUrl) const
{
    QByteArray text = m_providerTemplate;
    return text.replace(baseUrlToken, baseUrl.toString(QUrl::FullyEncoded).toLatin1());
}

void DemoStore::install(OcsServer &server, bool verbose)
{
    const QByteArray apiPrefix = '/' + apiPath().toLatin1();
    m_files.setBaseUrl(server.baseUrl());

    server.route("GET", "/providers.xml",
                 logged(
                     [this, &server](const HttpRequest &) {
                         return HttpResponse::text(200, providerFile(server.baseUrl()),
                                                   "application/xml; charset=utf-8");
                     },
                     verbose));
    server.route("GET", "/icon.svg",
                 logged(
                     [this](const HttpRequest &) {
                         return HttpResponse::text(200, m_icon, "image/svg+xml");
                     },
                     verbose));
    server.route("GET", "/register",
                 logged(
                     [](const HttpRequest &) {
                         return HttpResponse::text(
                             200,
                             "<!DOCTYPE html>\n<html><head><title>Sorvane Demo Store</title></head>"
                             "<body><p>The demo store does not take registrations.</p></body>"
                             "</html>\n",
                             "text/html; charset=utf-8");
                     },
                     verbose));
    const QByteArray startPage =
        "Sorvane Demo Store\n\nProvider file: /providers.xml\nOCS API: " + apiPrefix +
        "\nWrites need the account " + m_account.user().toUtf8() + ".\n";
    server.route(
        "GET", "/",
        logged([startPage](const HttpRequest &) { return HttpResponse::text(200, startPage); },
               verbose));
    server.routePrefix(apiPrefix, logged(
                                      [this, apiPrefix](const HttpRequest &request) {
                                          return m_api.dispatch(request,
                                                                request.path.mid(apiPrefix.size()));
                                      },
                                      verbose));
    // Every other path is one of the files that the records link to.
    server.routePrefix(
        "/",
        logged([this](const HttpRequest &request) { return m_files.serve(request); }, verbose));
}

} // namespace SorvaneDemo
