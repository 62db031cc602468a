// What a study tells its user beside its figures: what the readers left out
// or changed, how a body without geometry was counted, where a result needs
// care. Each note is one sentence, ready to show as it stands.

#ifndef TARVENHOLM_APP_NOTE_H_
#define TARVENHOLM_APP_NOTE_H_

#include <string>
#include <vector>

namespace tarvenholm {

enum class NoteKind {
  kInput,   // what a reader left out or changed in a file
  kBody,    // how one body was counted (it has no geometry, say)
  kResult,  // what qualifies a result (no waterplane, a loll, ...)
};

struct Note {
  NoteKind kind = NoteKind::kInput;
  // The component the note is about; empty when it is about no one.
  std::string component;
  std::string text;
};

// Adds a note of `kind` with `text` unless one with that text is there.
void AddNoteOnce(std::vector<Note>& notes, NoteKind kind,
                 const std::string& text);

// "a", "a and b", "a, b and c".
std::string JoinedNames(const std::vector<std::string>& names);

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_NOTE_H_
