#ifndef SORVANE_SPEEDBENCH_H
#define SORVANE_SPEEDBENCH_H

// What the speed and memory measures share beyond benchsupport.h: the printed row and a platform
// that answers GETs from memory, so that a job's whole reading path (body, decoding, records)
// runs without the network.

#include "benchsupport.h"
#include "qtplatformdependent_p.h"
#include <Sorvane/provider.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QTimer>
#include <QXmlStreamReader>
#include <utility>
#include <vector>

namespace SpeedBench {

using namespace BenchSupport;

// --- the printed row -------------------------------------------------------------------------

/// The row of the table: the measure, its ratio, today's target and whether it is met.
inline bool row(const char *measure, double ratio, double target)
{
    const bool met = ratio <= target;
    std::printf("ROW | %-72s | %6.3f | <= %.2f | %s\n", measure, ratio, target,
                met ? "met" : "missed");
    std::fflush(stdout);
    return met;
}

/// A row printed for comparison only: no target applies to it.
inline void infoRow(const char *measure, double ratio)
{
    std::printf("ROW | %-72s | %6.3f | %-7s | for information\n", measure, ratio, "-");
    std::fflush(stdout);
}

// --- the command line ------------------------------------------------------------------------

/// Takes "name value" out of `args` into `value` (left null when the option is not given).
/// Prints which values it takes and gives false when the value is not one of `allowed`.
inline bool takeOption(QStringList &args, const QString &name, const QStringList &allowed,
                       QString &value)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0) {
        return true;
    }
    value = args.value(at + 1);
    args.remove(at, std::min<qsizetype>(2, args.size() - at));
    if (allowed.contains(value)) {
        return true;
    }
    const QString choices = allowed.size() < 2
                                ? allowed.join(QString())
                                : allowed.mid(0, allowed.size() - 1).join(QStringLiteral(", ")) +
                                      QStringLiteral(" or ") + allowed.constLast();
    std::printf("%s takes %s\n", qPrintable(name), qPrintable(choices));
    return false;
}

/// "10k" for 10000, "300" for 300: the sizes as the rows name them.
inline QByteArray countLabel(int count)
{
    return count >= 1000 && count % 1000 == 0 ? QByteArray::number(count / 1000) + 'k'
                                              : QByteArray::number(count);
}

// --- answers from memory ---------------------------------------------------------------------

/// A finished HTTP 200 reply whose body is `body`; finished() arrives from the event loop, as
/// from a real reply.
class MemoryReply : public QNetworkReply
{
public:
    MemoryReply(const QNetworkRequest &request, const QByteArray &body) : m_body(body)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setRawHeader("Content-Type", "text/xml; charset=UTF-8");
        open(QIODevice::ReadOnly);
        QTimer::singleShot(0, this, [this] {
            setFinished(true);
            Q_EMIT finished();
        });
    }

    void abort() override {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return m_body.size() - m_offset + QNetworkReply::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, m_body.size() - m_offset);
        if (count <= 0) {
            return -1;
        }
        std::memcpy(data, m_body.constData() + m_offset, size_t(count));
        m_offset += count;
        return count;
    }

private:
    QByteArray m_body;
    qint64 m_offset = 0;
};

/// The built-in platform, but every GET is answered with `body` from memory.
class MemoryPlatform : public Sorvane::QtPlatformDependent
{
public:
    QByteArray body;

    QNetworkReply *get(const QNetworkRequest &request) override
    {
        return new MemoryReply(request, body);
    }
};

/// A provider with the OCS base URL `base` on `platform`.
inline Sorvane::Provider provider(Sorvane::PlatformDependent *platform, const QUrl &base)
{
    const QString none;
    return Sorvane::Provider(platform, base, QStringLiteral("bench"), QUrl(), none, none, none,
                             none, none, QStringLiteral("1.6"), none, none, none, none, none);
}

/// Qt's bare token walk over the document, the baseline of every reading row; returns the number
/// of tokens. Not inlined, so that a profiler can count it alone (--toggle-collect='*walk*').
template<typename Source> Q_NEVER_INLINE qsizetype tokenWalk(const Source &xml)
{
    QXmlStreamReader reader(xml);
    qsizetype tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
    }
    return tokens;
}

/// Starts the job and runs an event loop until it finishes; `read(job)` takes its result then.
/// `cpuNs`, when given, gets the thread's CPU time from the start to the end.
template<class Job, typename Read> void runJob(Job *job, Read &&read, double *cpuNs = nullptr)
{
    QEventLoop loop;
    qint64 start = 0;
    QObject::connect(job, &Sorvane::BaseJob::finished, &loop, [&] {
        if (cpuNs) {
            *cpuNs = double(threadCpuNs() - start);
        }
        read(job);
        loop.quit();
    });
    start = threadCpuNs();
    job->start();
    loop.exec();
    // The job deletes itself on the next pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace SpeedBench

#endif
