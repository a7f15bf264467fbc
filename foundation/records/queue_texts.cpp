/*
 * Decides whether a placeholder names a file or path: one of five kind words, alone or as the last
 * word.
 */
#include "foundation/records/queue_texts.h"

bool IsNamePlaceholder(std::string_view placeholder) {
  for (std::string_view kind : {"file", "path", "folder", "pattern", "calibration"}) {
    if (placeholder == kind) return true;
    // The space check turns away words that merely end in a kind: "profile" fails, "colourway
    // file" passes.
    if (placeholder.size() > kind.size() && placeholder.ends_with(kind) &&
        placeholder[placeholder.size() - kind.size() - 1] == ' ')
      return true;
  }
  return false;
}
