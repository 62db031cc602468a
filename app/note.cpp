/*
 * Gathers notes without repeating a text, and joins names into one phrase.
 */
#include "app/note.h"

namespace tarvenholm {

void AddNoteOnce(std::vector<Note>& notes, NoteKind kind,
                 const std::string& text) {
  for (const Note& note : notes) {
    // Only the text is compared, so the same sentence under another kind is dropped too.
    if (note.text == text) return;
  }
  notes.push_back(Note{kind, "", text});
}

std::string JoinedNames(const std::vector<std::string>& names) {
  std::string text;
  for (size_t k = 0; k < names.size(); ++k) {
    if (k > 0) text += k + 1 == names.size() ? " and " : ", ";
    text += names[k];
  }
  return text;
}

}  // namespace tarvenholm
