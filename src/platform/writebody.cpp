#include "writebody_p.h"

#include "cachepolicy_p.h"

#include <cstring>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace Sorvane::Internal {

SingleSendBody::SingleSendBody(const QByteArray &bytes, QObject *parent)
    : QIODevice(parent), m_bytes(bytes)
{
    open(QIODevice::ReadOnly);
}

bool SingleSendBody::seek(qint64 pos)
{
    // Seeking back over bytes already read would send them again.
    if (m_read && pos < this->pos()) {
        return false;
    }
    return QIODevice::seek(pos);
}

// Qt rewinds a body only to send it again: a body that went out, even an empty one whose bytes
// nobody had to read, is not sent a second time.
bool SingleSendBody::reset() { return false; }

qint64 SingleSendBody::readData(char *data, qint64 maxSize)
{
    const qint64 count = qMin(maxSize, qint64(m_bytes.size()) - pos());
    if (count <= 0) {
        return count == 0 ? 0 : -1;
    }
    m_read = true;
    std::memcpy(data, m_bytes.constData() + pos(), size_t(count));
    return count;
}

qint64 SingleSendBody::writeData(const char *data, qint64 size)
{
    Q_UNUSED(data)
    Q_UNUSED(size)
    return -1;
}

QNetworkReply *sendWrite(QNetworkAccessManager *manager, const QByteArray &verb,
                         const QNetworkRequest &request, const QByteArray &bytes)
{
    auto *body = new SingleSendBody(bytes);
    QNetworkReply *reply = verb == "POST"  ? manager->post(request, body)
                           : verb == "PUT" ? manager->put(request, body)
                                           : manager->sendCustomRequest(request, verb, body);
    body->setParent(reply);
    dropStaleEntries(manager, reply);
    return reply;
}

} // namespace Sorvane::Internal
