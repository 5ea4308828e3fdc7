#ifndef SORVANE_TEST_DEMOFIXTURE_H
#define SORVANE_TEST_DEMOFIXTURE_H

// What the demo-store suites share: the program started on a free port with an account of the
// suite's own, and the requests a client sends it. Plain Qt, as the demo provider does not
// depend on the library; each suite reads the answers its own way.

#include <memory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace Sorvane::Test {

inline QByteArray basicAuthorization(const QString &name, const QString &secret)
{
    return "Basic " + (name + QLatin1Char(':') + secret).toUtf8().toBase64();
}

/// The running demo provider; a suite derives from it next to QObject.
class DemoStore
{
protected:
    QProcess provider;
    QNetworkAccessManager manager;
    QUrl baseUrl;

    /// Starts the program with `--port 0 --exit-after 300`, the account and `more`, and reads
    /// the address it listens on; a failure fails the calling test.
    void startProvider(const QString &user, const QString &password,
                       const QStringList &more = QStringList())
    {
        provider.start(QStringLiteral(SORVANE_DEMO_PROVIDER),
                       QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                   QStringLiteral("--exit-after"), QStringLiteral("300"),
                                   QStringLiteral("--user"), user, QStringLiteral("--password"),
                                   password} +
                           more);
        QVERIFY2(provider.waitForStarted(10000), qPrintable(provider.errorString()));
        const QRegularExpression listening(
            QStringLiteral("^sorvane-demo-provider listening on (http://127\\.0\\.0\\.1:\\d+/)$"));
        QTRY_VERIFY_WITH_TIMEOUT(provider.canReadLine() || provider.state() != QProcess::Running,
                                 15000);
        const QByteArray line = provider.readLine();
        const auto match = listening.match(QString::fromUtf8(line).trimmed());
        QVERIFY2(match.hasMatch(), line.constData());
        baseUrl = QUrl(match.captured(1));
    }

    void stopProvider()
    {
        provider.terminate();
        QVERIFY(provider.waitForFinished(10000));
    }

    QUrl api(const QString &path, const QString &query = QString()) const
    {
        QUrl url = baseUrl.resolved(QUrl(QStringLiteral("ocs/v1/") + path));
        url.setQuery(query);
        return url;
    }

    /// A request to `url`, signed with `authorization` and of `contentType` where not empty.
    static QNetworkRequest request(const QUrl &url, const QByteArray &authorization = QByteArray(),
                                   const QByteArray &contentType = QByteArray())
    {
        QNetworkRequest request(url);
        if (!contentType.isEmpty()) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        }
        if (!authorization.isEmpty()) {
            request.setRawHeader("Authorization", authorization);
        }
        return request;
    }

    /// Waits for `reply`, deletes it and returns what `read(reply)` made of it; an empty answer
    /// when it does not finish in time.
    template<typename Read>
    static auto finish(QNetworkReply *reply, Read read) -> decltype(read(reply))
    {
        std::unique_ptr<QNetworkReply> owner(reply);
        if (!reply->isFinished()) {
            QSignalSpy spy(reply, &QNetworkReply::finished);
            if (!spy.wait(20000)) {
                return decltype(read(reply))();
            }
        }
        return read(reply);
    }
};

} // namespace Sorvane::Test

#endif
