#ifndef SORVANE_CONTENTREADER_P_H
#define SORVANE_CONTENTREADER_P_H

// Readers that several content records share and that no conversion of the field table covers.

#include "recordreader_p.h"

namespace Sorvane::Xml {

/// A text hook that reads the text as a decimal int and keeps its bits as uint: the catalogue
/// records number their entries so, and "-1" stays all bits set, as a default id is.
template<auto Member, class Record> void readIntBits(const Element &element, Record &record)
{
    record.*Member = uint(element.toInt());
}

} // namespace Sorvane::Xml

#endif
