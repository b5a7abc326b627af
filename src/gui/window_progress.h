// Text from a data file for the Qt window's labels, boxes and tables.
#pragma once

#include <QString>
#include <string_view>

namespace t310 {

// Text from a data file for the screen: UTF-8 where it is valid, else one
// character per byte, so that no byte sequence is lost or rejected.
QString ScreenText(std::string_view bytes);

}  // namespace t310
