#include "download.h"

#include "failure.h"
#include "output.h"
#include "session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace SorvaneCli {

namespace {

// A one-line bar on stderr, redrawn in place, with the amount, the speed and the time left as
// curl shows them; nothing at all when stderr is not a terminal, so that logs and pipes see no
// control characters.
class ProgressBar
{
public:
    ProgressBar() : m_columns(terminalColumns(STDERR_FILENO)) { m_clock.start(); }

    void update(qint64 received, qint64 total)
    {
        if (m_columns <= 0) {
            return;
        }
        const qint64 now = m_clock.elapsed();
        m_received = received;
        m_total = total;
        m_samples.append({now, received});
        while (m_samples.size() > 2 && now - m_samples.constFirst().first > speedWindowMs) {
            m_samples.removeFirst();
        }
        // A few redraws a second are enough to read, and keep the estimate from flickering.
        if (!m_drawn || now - m_drawnAt >= redrawMs) {
            draw(now, false);
        }
    }

    /// Ends the line; a complete download shows its total and its average speed first.
    void finish(bool complete)
    {
        if (!m_drawn) {
            return;
        }
        if (complete) {
            draw(m_clock.elapsed(), true);
        }
        std::fputs("\n", stderr);
        std::fflush(stderr);
    }

private:
    static constexpr qint64 speedWindowMs = 5000;
    static constexpr qint64 redrawMs = 200;

    static QString duration(qint64 seconds)
    {
        const auto two = [](qint64 n) { return QString::number(n).rightJustified(2, u'0'); };
        if (seconds >= 3600) {
            return QString::number(seconds / 3600) + u':' + two(seconds / 60 % 60) + u':' +
                   two(seconds % 60);
        }
        return QString::number(seconds / 60) + u':' + two(seconds % 60);
    }

    void draw(qint64 now, bool done)
    {
        // The speed of the last seconds while it runs, the average over the whole at the end.
        double speed = 0;
        const auto [since, from] = done ? std::pair<qint64, qint64>{0, 0} : m_samples.constFirst();
        if (now > since) {
            speed = double(m_received - from) * 1000 / double(now - since);
        }
        const bool known = m_total > 0;
        QString amount = humanSize(m_received);
        if (known) {
            amount += u" of "_s + humanSize(m_total);
        }
        QString time;
        if (done) {
            time = u"in "_s + duration(now / 1000);
        } else if (known && speed > 0) {
            time = duration(qint64(double(std::max<qint64>(m_total - m_received, 0)) / speed)) +
                   u" left"_s;
        } else if (known) {
            time = u"--:-- left"_s;
        } else {
            time = duration(now / 1000);
        }
        QString tail = amount + u", "_s + humanSize(qint64(speed)) + u"/s, "_s + time;
        QString line;
        if (known) {
            const int percent = int(std::min<qint64>(m_received * 100 / m_total, 100));
            const QString share = QString::number(percent).rightJustified(3) + u"% "_s;
            if (share.size() + tail.size() > m_columns - 1) {
                // On a narrow terminal the percentage stands for the total.
                tail.replace(u" of "_s + humanSize(m_total), QString());
            }
            line = share + tail;
            // The bar only where the terminal has room for it: the line must not wrap. It
            // narrows when the text grows, and never widens again, so that it does not jump.
            m_barWidth = std::min(m_barWidth, m_columns - 1 - int(line.size()) - 3);
            const int width = m_barWidth;
            if (width >= 10) {
                const int filled = int(std::min<qint64>(m_received, m_total) * width / m_total);
                line =
                    u'[' + QString(filled, u'#') + QString(width - filled, u' ') + u"] "_s + line;
            }
        } else {
            line = tail;
        }
        line.truncate(std::max(m_columns - 1, 1));
        std::fputs((u'\r' + line + u"\x1b[K"_s).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        m_drawn = true;
        m_drawnAt = now;
    }

    int m_columns;
    QElapsedTimer m_clock;
    /// When (ms since the start) how many bytes had come, over the last seconds.
    QList<std::pair<qint64, qint64>> m_samples;
    qint64 m_received = 0;
    qint64 m_total = 0;
    qint64 m_drawnAt = 0;
    int m_barWidth = 40;
    bool m_drawn = false;
};

// The descriptor that a path names when it stands for one the program already holds
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N), or -1. Writing to the descriptor itself keeps what
// the shell set up: the position in a file it appends to, the pipe of a process substitution.
int heldDescriptor(const QString &path)
{
    if (path == u"/dev/stdout"_s) {
        return STDOUT_FILENO;
    }
    if (path == u"/dev/stderr"_s) {
        return STDERR_FILENO;
    }
    for (const QString &folder : {u"/dev/fd/"_s, u"/proc/self/fd/"_s}) {
        if (path.startsWith(folder)) {
            bool ok = false;
            const int fd = path.mid(folder.size()).toInt(&ok);
            return ok && fd >= 0 && ::fcntl(fd, F_GETFD) != -1 ? fd : -1;
        }
    }
    return -1;
}

// Where the download goes. A regular file (or a new one) is written aside and renamed over the
// target when complete, so that a failed download leaves nothing behind. Anything else that
// exists (a FIFO, a terminal, a device such as /dev/null) is written as it is: renaming over it
// would replace a device node or a pipe with a file.
std::unique_ptr<QFileDevice> openTarget(const QString &path)
{
    const auto cannotWrite = [&path](const QString &reason) {
        return Failure{Exit::LocalFile, u"cannot write %1: %2"_s.arg(path, reason)};
    };
    if (path == u"-"_s) {
        auto out = std::make_unique<QFile>();
        out->open(STDOUT_FILENO, QIODevice::WriteOnly);
        return out;
    }
    if (const int fd = heldDescriptor(path); fd >= 0) {
        auto out = std::make_unique<QFile>();
        if (!out->open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            throw cannotWrite(out->errorString());
        }
        return out;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat status = {};
    if (::stat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        if (S_ISDIR(status.st_mode)) {
            throw cannotWrite(u"it is a folder"_s);
        }
        const int fd = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            throw cannotWrite(QString::fromLocal8Bit(std::strerror(errno)));
        }
        auto out = std::make_unique<QFile>();
        if (!out->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw cannotWrite(out->errorString());
        }
        return out;
    }
    auto out = std::make_unique<QSaveFile>(path);
    if (!out->open(QIODevice::WriteOnly)) {
        throw cannotWrite(out->errorString());
    }
    return out;
}

/// What one download holds in memory at most, besides the file's own write buffer.
constexpr qint64 readBufferSize = 256 * 1024;

} // namespace

bool writesToStandardOutput(const QString &path)
{
    return path == u"-"_s || heldDescriptor(path) == STDOUT_FILENO;
}

QString fileNameFor(const QUrl &url, const QString &fallback)
{
    // The server chooses this name and the file lands in the current folder: a leading dot
    // would make it a hidden file there (.bash_profile, .profile), and control, format and
    // line-separator characters would reach the terminal that prints the name (ESC starts an
    // escape sequence, BEL rings, U+202E turns the text around). Those become '_'; the dots
    // in front are dropped.
    QString name = url.fileName();
    for (QChar &c : name) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
            c == u'\\' || c == u'/') {
            c = u'_';
        }
    }
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == u'.') {
        ++dots;
    }
    name.remove(0, dots);
    return name.isEmpty() ? fallback : name;
}

SavedFile downloadFile(Session &session, const QUrl &url, const QString &path)
{
    const std::unique_ptr<QFileDevice> file = openTarget(path);

    // A manager of its own: the file is not an OCS answer, and its server may be another host.
    QNetworkAccessManager network;
    network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    network.setTransferTimeout();
    QNetworkRequest request(url);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    // Without a bound the reply buffers what the network brings faster than the disk takes it:
    // most of a large file in memory at once. With one, Qt stops reading the socket until
    // readyRead has written the buffer out.
    reply->setReadBufferSize(readBufferSize);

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
    progress.finish(answered && writeError.isEmpty() && reply->error() == QNetworkReply::NoError);
    if (!answered) {
        reply->abort();
        throw session.timedOut(Exit::Transport, u"downloading "_s + url.toString());
    }
    if (!writeError.isEmpty()) {
        throw Failure{Exit::LocalFile,
                      u"cannot write %1: %2"_s.arg(path == u"-"_s ? u"to standard output"_s : path,
                                                   writeError)};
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
    } else if (!file->flush()) {
        throw Failure{Exit::LocalFile, u"cannot write %1: %2"_s.arg(path, file->errorString())};
    } else {
        file->close();
    }
    return saved;
}

} // namespace SorvaneCli
