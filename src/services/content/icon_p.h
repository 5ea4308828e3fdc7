#ifndef SORVANE_ICON_P_H
#define SORVANE_ICON_P_H

// The private side of Icon, shared with the content reader that makes icons from an answer.

#include "icon.h"
#include "record_p.h"

#include <QDebug>
#include <QSharedData>
#include <QString>
#include <QUrl>
#include <utility>

namespace Sorvane {

class IconPrivate : public QSharedData
{
public:
    /// An icon's address. A content list holds an icon per item, by the hundred thousand, and
    /// few of them are ever fetched: an address read from an answer is kept as its text and
    /// parsed, in tolerant mode as it always was, when it is asked for. Parsing it on reading
    /// cost more than the rest of the icon together, and its parts took three strings more.
    class Url
    {
    public:
        Url() = default;
        Url(const QUrl &url) : m_url(url) {}
        static Url fromText(QString text)
        {
            Url url;
            url.m_text = std::move(text);
            url.m_fromText = true;
            return url;
        }

        QUrl toUrl() const { return m_fromText ? QUrl(m_text, QUrl::TolerantMode) : m_url; }
        operator QUrl() const { return toUrl(); }

        friend bool operator==(const Url &a, const Url &b)
        {
            return (a.m_fromText && b.m_fromText && a.m_text == b.m_text) || a.toUrl() == b.toUrl();
        }
        friend bool operator!=(const Url &a, const Url &b) { return !(a == b); }
        friend QDebug operator<<(QDebug debug, const Url &url) { return debug << url.toUrl(); }

    private:
        QUrl m_url;
        QString m_text;
        bool m_fromText = false;
    };

    Url url;
    uint width = 0;
    uint height = 0;

    SORVANE_RECORD_FIELDS(url, width, height)

    /// An icon of the address `text` (read in tolerant mode) and the size.
    static Icon fromText(QString text, uint width, uint height)
    {
        Icon icon;
        IconPrivate &d = *icon.d;
        d.url = Url::fromText(std::move(text));
        d.width = width;
        d.height = height;
        return icon;
    }
};

} // namespace Sorvane

#endif
