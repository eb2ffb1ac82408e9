// A short note in the main window's title (play mode), shown for a while
// in place of the title's usual text (front::MainTitle reads it): where a
// screenshot went, say.
#pragma once
#include <cstdint>
#include <string>

namespace front {

// Shows the note in the title now, until `milliseconds` have passed.
void ShowTitleNote(const std::string& text, uint32_t milliseconds = 2000);
// The note while it lasts; "" once it has expired (or none was shown).
std::string TitleNote();
// When the note expires, on the monotonic clock; 0 when there is none.
uint64_t TitleNoteDeadline();
// Once the note has expired: forgets it and puts the title back. Called
// once per frame and by the idle message loop.
void ExpireTitleNote();
// No note any more (the title is left as it is).
void ClearTitleNote();

}  // namespace front
