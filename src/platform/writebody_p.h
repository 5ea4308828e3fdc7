#ifndef SORVANE_WRITEBODY_P_H
#define SORVANE_WRITEBODY_P_H

#include "sorvane_global.h"

#include <QByteArray>
#include <QIODevice>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace Sorvane::Internal {

/// The body of a write, handed to Qt once. Qt sends a request again by itself when the
/// connection closes before an answer arrives (a kept-alive connection the server dropped, or a
/// server that took the request and went away), rewinding the body first: this body cannot be
/// rewound once Qt has read from it, so the write ends with Qt's ContentReSendError instead of
/// reaching the server twice (a vote counted twice, a message sent twice).
class SORVANE_AUTOTEST_EXPORT SingleSendBody : public QIODevice
{
    Q_OBJECT

public:
    explicit SingleSendBody(const QByteArray &bytes, QObject *parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool seek(qint64 pos) override;
    bool reset() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QByteArray m_bytes;
    bool m_read = false;
};

/// POST, PUT or DELETE through `manager`, each sent at most once (see SingleSendBody). A DELETE
/// goes with an empty body for the same reason.
QNetworkReply *sendWrite(QNetworkAccessManager *manager, const QByteArray &verb,
                         const QNetworkRequest &request, const QByteArray &bytes);

} // namespace Sorvane::Internal

#endif
