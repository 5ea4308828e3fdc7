#ifndef SORVANE_BUILDSERVICEJOBOUTPUT_H
#define SORVANE_BUILDSERVICEJOBOUTPUT_H

#include "parser.h"
#include "sorvane_global.h"

#include <QString>

namespace Sorvane {

class BuildServiceJobOutputPrivate;

/// What a build job wrote while it ran.
class SORVANE_EXPORT BuildServiceJobOutput
{
    Q_GADGET
    Q_PROPERTY(QString output READ output WRITE setOutput)
    SORVANE_DECLARE_RECORD(BuildServiceJobOutput)

public:
    /// Reads the text of the "output" element.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<BuildServiceJobOutput>
    {
    public:
        QStringList xmlElement() const override;
        BuildServiceJobOutput parseXml(QXmlStreamReader &xml) override;
    };

    /// The text the job wrote; null until an answer or a caller sets one.
    ///@{
    QString output() const;
    void setOutput(const QString &output);
    ///@}

    /// True when an output was read or set, even an empty one.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::BuildServiceJobOutput)
Q_DECLARE_METATYPE(Sorvane::BuildServiceJobOutput)

#endif
