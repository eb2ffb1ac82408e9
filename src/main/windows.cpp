#include "main/windows.h"

namespace front {

platform::Window* MainWindow = nullptr;

}  // namespace front
