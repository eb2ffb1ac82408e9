/*
 * Records what the program shows and answers its dialogs from queues filled beforehand. Each
 * answer is used once, front first, and an empty queue means cancel or close.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>

#include "platform/framebuffer.h"

namespace platform {

HeadlessBackend& Headless() {
  static HeadlessBackend backend;
  return backend;
}

void HeadlessBackend::Present(Window& window, const FastDib& dib, int, int) {
  ++Presents;
  LastPresentWindow = &window;
  if (!KeepFrames) return;
  // The rows are packed without padding: pixel (x, y) lands at y * width + x.
  LastFrame.resize(static_cast<size_t>(dib.Width()) * dib.Height());
  for (int y = 0; y < dib.Height(); ++y) std::copy(dib.Line(y), dib.Line(y) + dib.Width(), LastFrame.begin() + static_cast<size_t>(y) * dib.Width());
}

void HeadlessBackend::MessageBox(Window* owner, const std::string& text, const std::string& caption) {
  Boxes.push_back(Box{owner, text, caption});
  if (OnMessageBox) OnMessageBox(text, caption);
}

void HeadlessBackend::ModalIdle(Window* modal) {
  if (!modal) return;
  if (!DialogAnswers.empty()) {
    // The answer leaves the queue before it runs, because it may itself open a dialog that comes
    // back here for the next one.
    auto answer = std::move(DialogAnswers.front());
    DialogAnswers.pop_front();
    answer(modal);
    return;
  }
  PostMessage(modal, MsgClose);
}

bool HeadlessBackend::OpenFileDialog(Window*, const OpenFileOptions& options, std::string& path) {
  FileDialogs.push_back(options);
  if (FileAnswers.empty()) return false;
  path = FileAnswers.front();
  FileAnswers.pop_front();
  // An empty answer still overwrites path, but is reported as a cancel.
  return !path.empty();
}

bool HeadlessBackend::ChooseFromList(Window*, const std::string& title, const std::string& text,
                                     const std::vector<std::string>& items, size_t& chosen) {
  Lists.push_back(List{title, text, items});
  if (ListAnswers.empty()) return false;
  const int answer = ListAnswers.front();
  ListAnswers.pop_front();
  if (answer < 0) return false;
  chosen = static_cast<size_t>(answer);
  return true;
}

}  // namespace platform
