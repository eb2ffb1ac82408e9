/*
 * Holds one note and its deadline for the window title, which is rebuilt when a note is shown and
 * again when it expires. A deadline of 0 stands for no note.
 */
#include "main/title_note.h"

#include "main/front.h"
#include "platform/clock.h"

namespace front {
namespace {
std::string Note;
uint64_t NoteDeadline = 0;
}  // namespace

void ShowTitleNote(const std::string& text, uint32_t milliseconds) {
  Note = text;
  NoteDeadline = platform::MonotonicNanoseconds() + uint64_t{milliseconds} * 1'000'000;
  // A sum that wraps to exactly 0 would read as no note.
  if (NoteDeadline == 0) NoteDeadline = 1;
  ShowTitle();
}

std::string TitleNote() {
  if (NoteDeadline == 0 || platform::MonotonicNanoseconds() >= NoteDeadline) return {};
  return Note;
}

uint64_t TitleNoteDeadline() { return NoteDeadline; }

void ExpireTitleNote() {
  if (NoteDeadline == 0 || platform::MonotonicNanoseconds() < NoteDeadline) return;
  Note.clear();
  NoteDeadline = 0;
  ShowTitle();
}

void ClearTitleNote() {
  Note.clear();
  NoteDeadline = 0;
}

}  // namespace front
