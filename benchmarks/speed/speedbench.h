#ifndef SORVANE_SPEEDBENCH_H
#define SORVANE_SPEEDBENCH_H

// What the speed and memory measures share: clocks, medians, the printed row, the generated
// answers (invented names only) and a platform that answers GETs from memory, so that a job's
// whole reading path (body, decoding, records) runs without the network.

#include "qtplatformdependent_p.h"
#include <Sorvane/provider.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <utility>
#include <vector>

namespace SpeedBench {

// --- clocks and statistics -------------------------------------------------------------------

inline qint64 wallNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// The row of the table: the measure, its ratio, today's target and whether it is met.
inline bool row(const char *measure, double ratio, double target)
{
    const bool met = ratio <= target;
    std::printf("ROW | %-72s | %6.3f | <= %.2f | %s\n", measure, ratio, target,
                met ? "met" : "missed");
    std::fflush(stdout);
    return met;
}

/// "10k" for 10000, "300" for 300: the sizes as the rows name them.
inline QByteArray countLabel(int count)
{
    return count >= 1000 && count % 1000 == 0 ? QByteArray::number(count / 1000) + 'k'
                                              : QByteArray::number(count);
}

inline size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

/// A field of /proc/self/status in bytes ("VmHWM", "VmRSS"); -1 when the system does not tell.
inline qint64 procStatus(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}

// --- generated answers -----------------------------------------------------------------------

// A date-time with an offset, as stores send them, a different one for most items.
inline QByteArray date(int n, int year)
{
    const QDate day(year + n % 6, 1 + n % 12, 1 + n % 28);
    const QTime time(n % 24, n * 7 % 60, n * 13 % 60);
    return (day.toString(Qt::ISODate) + u'T' + time.toString(Qt::ISODate)).toLatin1() +
           (n % 2 ? "+01:00" : "+02:00");
}

// One content item as a store sends it: some thirty children, most of them the same names item
// after item, about 2 KB of text.
inline QByteArray contentItem(int n)
{
    const QByteArray number = QByteArray::number(n);
    const QByteArray id = QByteArray::number(1200000 + n);
    const QByteArray user = "user" + QByteArray::number(n % 577);
    const QByteArray cdn = "https://cdn.store.example.org/img/" + id;
    QByteArray description;
    for (int i = 0; description.size() < 620; ++i) {
        description += "A dark theme with rounded corners, variant " + QByteArray::number(i + n) +
                       ", tested on several desktops. ";
    }
    const QList<std::pair<QByteArray, QByteArray>> children{
        {"id", id},
        {"name", "Midnight Glass " + number},
        {"version", "2." + QByteArray::number(n % 17)},
        {"typeid", QByteArray::number(400 + n % 30)},
        {"typename", "Glass Themes"},
        {"language", "en"},
        {"personid", user},
        {"profilepage", "https://store.example.org/u/" + user},
        {"created", date(n, 2015)},
        {"changed", date(n * 7, 2019)},
        {"downloads", QByteArray::number(n * 7 % 100000)},
        {"score", QByteArray::number(n % 101)},
        {"summary", "A dark glass theme for the desktop, number " + number},
        {"description", description},
        {"changelog", "Fixed the panel colours; new icons for the tray; " +
                          QByteArray::number(n % 9) + " smaller fixes."},
        {"license", "GPLv3"},
        {"licensetype", "3"},
        {"comments", QByteArray::number(n % 40)},
        {"fans", QByteArray::number(n % 25)},
        {"detailpage", "https://store.example.org/p/" + id},
        {"previewpic1", cdn + "/preview-1.png"},
        {"smallpreviewpic1", cdn + "/preview-1-small.png"},
        {"homepagetype1", "Homepage"},
        {"homepage1", "https://example.org/projects/" + id},
        {"downloadway1", "1"},
        {"downloadtype1", "Linux"},
        {"downloadprice1", "0"},
        {"downloadlink1", "https://store.example.org/dl/" + id + "/midnight-glass.tar.gz"},
        {"downloadname1", "midnight-glass-" + id + ".tar.gz"},
        {"downloadsize1", QByteArray::number(1000 + n % 5000)},
        {"downloadmd5sum1",
         QByteArray::number(quint64(n) * 2654435761u, 16).rightJustified(32, '0')},
        {"tags", "glass,theme,dark,rounded"},
    };
    QByteArray xml = "<content details=\"full\">\n";
    for (const auto &[name, value] : children) {
        xml += " <" + name + '>' + value + "</" + name + ">\n";
    }
    xml += " <icon width=\"64\" height=\"64\">" + cdn + "/icon.png</icon>\n";
    return xml + "</content>\n";
}

/// A list answer of `count` content items; `itemBytes` receives the bytes of the items alone.
inline QByteArray contentAnswer(int count, qsizetype *itemBytes = nullptr)
{
    const QByteArray first = contentItem(0);
    QByteArray xml;
    xml.reserve(qsizetype(count) * (first.size() + 16) + 512);
    xml += "<?xml version=\"1.0\"?>\n<ocs><meta><status>ok</status>"
           "<statuscode>100</statuscode><totalitems>" +
           QByteArray::number(count) + "</totalitems><itemsperpage>" + QByteArray::number(count) +
           "</itemsperpage></meta><data>\n";
    qsizetype bytes = 0;
    for (int n = 0; n < count; ++n) {
        const QByteArray text = contentItem(n);
        bytes += text.size();
        xml += text;
    }
    xml += "</data></ocs>\n";
    if (itemBytes) {
        *itemBytes = bytes;
    }
    return xml;
}

/// A categories answer laid out as OCS servers send it: indented, one child per line.
inline QByteArray categoriesAnswer(int count)
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<ocs>\n <meta>\n  <status>ok</status>\n"
                     "  <statuscode>100</statuscode>\n  <message></message>\n  <totalitems>" +
                     QByteArray::number(count) + "</totalitems>\n </meta>\n <data>\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        xml += "  <category>\n   <id>" + n + "</id>\n   <name>category-" + n +
               "</name>\n   <display_name>Category " + n + "</display_name>\n  </category>\n";
    }
    return xml + " </data>\n</ocs>\n";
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

} // namespace SpeedBench

#endif
