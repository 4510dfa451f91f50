/*
 * Turns floats and doubles into text and reads doubles back from text.
 */
#include "NumberText.h"

#include <QString>
#include <locale>
#include <sstream>

namespace NumberText {

OString fromFloat(float value) {
    QString text;
    text.setNum(value, 'g', 6);
    return OString::fromQString(text);
}

OString fromDouble(double value) {
    std::ostringstream stream;
    // The classic locale keeps the decimal point as '.' whatever the global locale is.
    stream.imbue(std::locale::classic());
    stream << value;
    return OString(stream.str().c_str());
}

double toDouble(const OString& text) {
    return text.toQString().toDouble();
}

}  // namespace NumberText
