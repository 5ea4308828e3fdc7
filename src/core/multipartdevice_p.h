#ifndef SORVANE_MULTIPARTDEVICE_P_H
#define SORVANE_MULTIPARTDEVICE_P_H

#include "sorvane_global.h"

#include <QByteArray>
#include <QIODevice>
#include <QPointer>
#include <QString>

namespace Sorvane {

/// A multipart body read as one device: the part headers, the caller's content from its present
/// position to its end, and the closing delimiter. The content is read as the network asks for
/// it, never held whole. The device seeks, so that the body can go out again when the server asks
/// for credentials first; it does not own the content device.
class SORVANE_AUTOTEST_EXPORT MultipartDevice : public QIODevice
{
    Q_OBJECT

public:
    /// The content must be open for reading and random-access; see canStream().
    MultipartDevice(const QByteArray &head, QIODevice *content, const QByteArray &tail,
                    QObject *parent = nullptr);
    ~MultipartDevice() override;

    /// Whether the body can be streamed from the device: it is open for reading and can seek.
    static bool canStream(const QIODevice *content);

    /// Why reading the content failed (it ended early, went away or gave a read error); empty
    /// while nothing failed.
    QString failure() const { return m_failure; }

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void fail(const QString &reason);

    QByteArray m_head;
    QByteArray m_tail;
    QPointer<QIODevice> m_content;
    /// Where the content started in its device, and how many bytes of it the body carries.
    qint64 m_contentStart = 0;
    qint64 m_contentSize = 0;
    QString m_failure;
};

} // namespace Sorvane

#endif
