/*
 * Assembles the window's texts that are more than plain constants: the About text, the sentence
 * for an I/O failure, the menu tree, a caption as it reads and the title during a batch. The
 * functions share no state and each returns a new value, so they can be called in any order.
 */
#include "form_texts.h"

#include "messages.h"
#include "version.h"

namespace t310 {

std::string AboutText() {
  return std::string("T310 Correx ") + kVersion +
         "\n\n"
         "Repairs the per-repetition peak-power summaries of T310 data files: each side's "
         "summaries are recomputed from the recorded samples and written to a corrected copy "
         "beside the file.\n\n"
         "Released under the MIT licence.";
}

std::string IoErrorReport(int code) {
  return IoErrorText(code) + '.';
}

std::vector<MenuText> FormMenus() {
  return {{"File1",
           "&File",
           {{FormCommand::Open, "Open1", "&Open", "Ctrl+O"},
            {FormCommand::Check, "Check1", "&Check…", "Ctrl+K"},
            {FormCommand::CheckFolder, "CheckFolder1", "Check &Folder…", "Ctrl+Shift+K"},
            {FormCommand::Stop, "Stop1", "&Stop after this file", ""},
            {FormCommand::Exit, "Exit1", "E&xit", "Ctrl+Q"}}},
          {"View1",
           "&View",
           {{FormCommand::Repetitions, "Repetitions1", "&Repetitions…", "Ctrl+R"},
            {FormCommand::BatchTable, "BatchTable1", "&Batch Table…", "Ctrl+B"}}},
          {"Help1", "&Help", {{FormCommand::About, "About1", "&About T310 Correx", ""}}}};
}

std::string PlainCaption(const std::string& caption) {
  std::string plain;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // Skips the '&' and copies the next character untested, so "E&xit" gives "Exit" and "&&" gives
    // one '&'. A '&' in last place has nothing after it and is kept.
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    plain += caption[i];
  }
  return plain;
}

std::string FormTitle(int position, int total) {
  std::string title = kFormCaption;
  if (position > 0) {
    title += " - file " + std::to_string(position) + " of " + std::to_string(total);
  }
  return title;
}

}  // namespace t310
