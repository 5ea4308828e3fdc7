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
        const qint64 offset = at - m_head.size();
        if (!m_content || !m_content->seek(m_contentStart + offset)) {
            return done > 0 ? done : -1;
        }
        const qint64 n =
            m_content->read(data + done, std::min(maxSize - done, m_contentSize - offset));
        if (n <= 0) {
            setErrorString(m_content->errorString());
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

} // namespace Sorvane
