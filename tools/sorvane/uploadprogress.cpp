/*
 * Opens local files for uploading and paints a one-line bar on stderr while a job sends them.
 * openUpload() hands back either an open file or bytes already in memory, with the size set in
 * both cases. The job's uploadProgress() signal drives draw(), which rewrites the same terminal
 * line each time, and the destructor ends that line so that later output starts on a fresh one.
 */
#include "uploadprogress.h"

#include "failure.h"
#include "output.h"

#include <Sorvane/basejob.h>

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace SorvaneCli {

UploadSource openUpload(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        throw Failure{Exit::LocalFile, u"cannot read %1: %2"_s.arg(path, file->errorString())};
    }
    UploadSource source;
    if (file->isSequential()) {
        source.bytes = file->readAll();
        source.size = source.bytes.size();
    } else {
        source.size = file->size();
        source.file = std::move(file);
    }
    return source;
}

UploadProgress::UploadProgress(Sorvane::BaseJob *job) : m_columns(terminalColumns(STDERR_FILENO))
{
    if (job && m_columns > 0) {
        // The job deletes itself after finished(); the destructor ends the connection in case
        // this object goes first.
        m_connection = QObject::connect(job, &Sorvane::BaseJob::uploadProgress, job,
                                        [this](qint64 sent, qint64 total) { draw(sent, total); });
    }
}

UploadProgress::~UploadProgress()
{
    QObject::disconnect(m_connection);
    if (m_drawn) {
        std::fputs("\n", stderr);
        std::fflush(stderr);
    }
}

void UploadProgress::draw(qint64 sent, qint64 total)
{
    // Without a positive total there is no percentage to show, and a zero would be divided by
    // below.
    if (total <= 0) {
        return;
    }
    const QString amount = humanSize(sent) + u" of "_s + humanSize(total);
    const int width = std::max(10, std::min(40, m_columns - int(amount.size()) - 10));
    // The product is 64-bit because sent is a qint64. With width 40, sent 512 and total 2048, 10
    // cells are filled and the line says 25%.
    const int filled = int(sent * width / total);
    const QString line = u"\r["_s + QString(filled, u'#') + QString(width - filled, u' ') +
                         u"] "_s + QString::number(int(sent * 100 / total)).rightJustified(3) +
                         u"% "_s + amount + u"\x1b[K"_s;
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    m_drawn = true;
}

} // namespace SorvaneCli
