/*
 * Converts bytes through ScreenUtf8 first, because fromStdString decodes its input as UTF-8.
 */
#include "window_progress.h"

#include "screen_text.h"

namespace t310 {

QString ScreenText(std::string_view bytes) {
  return QString::fromStdString(ScreenUtf8(bytes));
}

}  // namespace t310
