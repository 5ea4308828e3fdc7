#include "parser.h"

namespace Sorvane::Internal {

void Envelope::startElement(QXmlStreamReader &xml)
{
    ++m_depth;
    const QStringView name = xml.name();
    if (name == QLatin1String("data")) {
        ++m_openData;
        return;
    }
    // The older answer form has no "meta" section: its status and message stand right below the
    // root.
    if (m_depth != 2 || m_openData > 0) {
        return;
    }
    if (name == QLatin1String("status")) {
        m_status = xml.readElementText();
        m_sawStatus = true;
    } else if (name == QLatin1String("message")) {
        m_message = xml.readElementText();
    } else {
        return;
    }
    --m_depth;
    sectionRead(xml);
}

void Envelope::finish(const QXmlStreamReader &xml, Metadata &metadata) const
{
    // Some published answers leave out only the end tag of their root; anything else unreadable
    // means the answer did not arrive whole, and its records are not all there.
    const bool cut = xml.hasError() &&
                     !(m_dataComplete && m_openData == 0 && m_depth <= 1 && !m_brokenInSection);
    if (cut) {
        metadata.setError(Metadata::StatusError);
    } else if (m_sawMeta) {
        metadata.setError(metadata.statusCode() == 100 ? Metadata::Success : Metadata::StatusError);
    } else if (m_sawStatus) {
        metadata.setStatusString(m_status);
        metadata.setMessage(m_message);
        metadata.setError(m_status == QLatin1String("ok") ? Metadata::Success
                                                          : Metadata::StatusError);
    } else {
        metadata.setError(Metadata::StatusError);
    }
}

} // namespace Sorvane::Internal
