// The front end's windows.
#pragma once

namespace platform {
struct Window;
}

namespace front {

extern platform::Window* MainWindow;

}  // namespace front
