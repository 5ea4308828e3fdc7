#include "download.h"

#include "failure.h"
#include "output.h"
#include "session.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace SorvaneCli {

namespace {

// A one-line bar on stderr, redrawn in place; nothing at all when stderr is not a terminal,
// so that logs and pipes see no control characters.
class ProgressBar
{
public:
    ProgressBar() : m_columns(terminalColumns(STDERR_FILENO)) {}

    void update(qint64 received, qint64 total)
    {
        if (m_columns <= 0) {
            return;
        }
        QString amount = humanSize(received);
        QString bar;
        if (total > 0) {
            amount += u" of "_s + humanSize(total);
            const int percent = int(received * 100 / total);
            const int width = std::max(10, std::min(40, m_columns - int(amount.size()) - 10));
            const int filled = int(received * width / total);
            bar = u'[' + QString(filled, u'#') + QString(width - filled, u' ') + u"] "_s +
                  QString::number(percent).rightJustified(3) + u"% "_s;
        }
        const QByteArray line = (u'\r' + bar + amount + u"\x1b[K"_s).toLocal8Bit();
        std::fputs(line.constData(), stderr);
        std::fflush(stderr);
        m_drawn = true;
    }

    void finish()
    {
        if (m_drawn) {
            std::fputs("\n", stderr);
            std::fflush(stderr);
        }
    }

private:
    int m_columns;
    bool m_drawn = false;
};

} // namespace

QString fileNameFor(const QUrl &url, const QString &fallback)
{
    const QString name = url.fileName();
    return name.isEmpty() || name == u"."_s || name == u".."_s ? fallback : name;
}

SavedFile downloadFile(Session &session, const QUrl &url, const QString &path)
{
    std::unique_ptr<QFileDevice> file;
    if (path == u"-"_s) {
        auto out = std::make_unique<QFile>();
        out->open(STDOUT_FILENO, QIODevice::WriteOnly);
        file = std::move(out);
    } else {
        // Written aside and renamed when complete: a failed download leaves nothing behind.
        auto out = std::make_unique<QSaveFile>(path);
        if (!out->open(QIODevice::WriteOnly)) {
            throw Failure{Exit::LocalFile, u"cannot write %1: %2"_s.arg(path, out->errorString())};
        }
        file = std::move(out);
    }

    // A manager of its own: the file is not an OCS answer, and its server may be another host.
    QNetworkAccessManager network;
    network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    network.setTransferTimeout();
    QNetworkRequest request(url);
    std::unique_ptr<QNetworkReply> reply(network.get(request));

    Waiter waiter;
    ProgressBar progress;
    SavedFile saved{path, 0, QString()};
    QString writeError;
    QObject::connect(
        reply.get(), &QNetworkReply::downloadProgress, reply.get(),
        [&progress](qint64 received, qint64 total) { progress.update(received, total); });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        const QByteArray chunk = reply->readAll();
        if (file->write(chunk) != chunk.size()) {
            writeError = file->errorString();
            reply->abort();
            return;
        }
        saved.bytes += chunk.size();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, reply.get(),
                     [&waiter] { waiter.done(); });

    const bool answered = session.wait(waiter);
    progress.finish();
    if (!answered) {
        reply->abort();
        throw session.timedOut(Exit::Transport, u"downloading "_s + url.toString());
    }
    if (!writeError.isEmpty()) {
        throw Failure{Exit::LocalFile, u"cannot write %1: %2"_s.arg(path, writeError)};
    }
    if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QString text = u"download failed"_s;
        if (status != 0) {
            text += u", HTTP status "_s + QString::number(status);
        }
        const QString reason = networkErrorText(reply->error());
        throw Failure{Exit::Transport, text + u": "_s + reason};
    }
    saved.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    if (auto *complete = dynamic_cast<QSaveFile *>(file.get())) {
        if (!complete->commit()) {
            throw Failure{Exit::LocalFile,
                          u"cannot write %1: %2"_s.arg(path, complete->errorString())};
        }
    } else {
        file->close();
    }
    return saved;
}

} // namespace SorvaneCli
