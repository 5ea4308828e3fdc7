#include "multipartdevice_p.h"

#include <algorithm>
#include <cstring>

namespace Sorvane {

MultipartDevice::MultipartDevice(const QByteArray &head, QIODevice *content, const QByteArray &tail,
                                 QObject *parent)
    : QIODevice(parent), m_head(head), m_tail(tail), m_content(content)
{
    if (canStream(content)) {
        m_contentStart = content->pos();
        m_contentSize = std::max<qint64>(0, content->size() - m_contentStart);
    }
    // Unbuffered: the network reads in large pieces already, and a buffer would copy each twice.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

MultipartDevice::~MultipartDevice() = default;

bool MultipartDevice::canStream(const QIODevice *content)
{
    return content && content->isReadable() && !content->isSequential();
}

qint64 MultipartDevice::size() const { return m_head.size() + m_contentSize + m_tail.size(); }

bool MultipartDevice::seek(qint64 pos)
{
    if (pos < 0 || pos > size()) {
        return false;
    }
    return QIODevice::seek(pos);
}

qint64 MultipartDevice::readData(char *data, qint64 maxSize)
{
    qint64 at = pos();
    qint64 done = 0;
    const auto copy = [&](const QByteArray &from, qint64 offset) {
        const qint64 n = std::min(maxSize - done, qint64(from.size()) - offset);
        std::memcpy(data + done, from.constData() + offset, size_t(n));
        done += n;
        at += n;
    };
    if (at < m_head.size() && done < maxSize) {
        copy(m_head, at);
    }
    const qint64 contentEnd = m_head.size() + m_contentSize;
    if (at >= m_head.size() && at < contentEnd && done < maxSize) {
        // A content device that went away, cannot seek there or ends early would make a body
        // shorter than its announced length: that is a read error, which fails the request.
        // The body never carries more than the length announced when the job was made, however
        // much the content grew since.
        const qint64 offset = at - m_head.size();
        if (!m_content || !m_content->seek(m_contentStart + offset)) {
            fail(m_content ? QStringLiteral("The content to upload cannot seek to byte %1 of its "
                                            "%2")
                                 .arg(offset)
                                 .arg(m_contentSize)
                           : QStringLiteral("The content to upload was closed after %1 of its %2 "
                                            "bytes")
                                 .arg(offset)
                                 .arg(m_contentSize));
            return done > 0 ? done : -1;
        }
        const qint64 n =
            m_content->read(data + done, std::min(maxSize - done, m_contentSize - offset));
        if (n <= 0) {
            // A file cut while it was being sent reads as a clean end: name it, or all that the
            // caller learns is the network's "unknown error".
            fail(n == 0 ? QStringLiteral("The content to upload ended after %1 of its %2 bytes: "
                                         "it was shortened while being sent")
                              .arg(offset)
                              .arg(m_contentSize)
                        : QStringLiteral("The content to upload could not be read after %1 of its "
                                         "%2 bytes: %3")
                              .arg(offset)
                              .arg(m_contentSize)
                              .arg(m_content->errorString()));
            return done > 0 ? done : -1;
        }
        done += n;
        at += n;
    }
    if (at >= contentEnd && done < maxSize && at - contentEnd < m_tail.size()) {
        copy(m_tail, at - contentEnd);
    }
    return done;
}

qint64 MultipartDevice::writeData(const char *, qint64) { return -1; }

void MultipartDevice::fail(const QString &reason)
{
    if (m_failure.isEmpty()) {
        m_failure = reason;
    }
    setErrorString(m_failure);
}

} // namespace Sorvane
