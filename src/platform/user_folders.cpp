/*
 * Works out the user's home and pictures folders from the environment, the account database and a
 * helper program. PicturesFolder checks the helper's answer against HomeFolder and falls back to a
 * folder under it. The shared state is SettledHome: while it holds a path, HomeFolder returns it
 * at once, so a relative home stays put only if SettleHomeFolder runs before the current folder
 * moves.
 */
#include "platform/user_folders.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/files.h"

extern char** environ;

namespace platform {
namespace {

constexpr uint64_t AnswerWithin = 2'000'000'000;  // nanoseconds
constexpr size_t LongestAnswer = 4096;

// The first line a program prints on its standard output, or "" when it
// cannot be started, fails, or does not answer in time (it is then ended).
// No shell is involved: the arguments are the program's as they stand.
std::string FirstLineOf(const char* program, const char* argument) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* const argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return {};
  }
  std::string text;
  bool ended = false;  // the program closed its output
  const uint64_t deadline = MonotonicNanoseconds() + AnswerWithin;
  while (text.size() < LongestAnswer) {
    const uint64_t now = MonotonicNanoseconds();
    if (now >= deadline) break;
    pollfd ready{out[0], POLLIN, 0};
    // Rounded up: with 400,000 ns left the division gives 0, which would make poll return at once;
    // the added 1 makes it wait.
    const int waiting = ::poll(&ready, 1, static_cast<int>((deadline - now) / 1'000'000 + 1));
    if (waiting < 0 && errno == EINTR) continue;
    if (waiting <= 0) break;
    char chunk[512];
    const ssize_t n = ::read(out[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 is the end of the output; it can come only because the parent closed its own
    // write end after the spawn.
    if (n <= 0) {
      ended = n == 0;
      break;
    }
    text.append(chunk, static_cast<size_t>(n));
  }
  ::close(out[0]);
  // Stops a program that ran out of time or filled the limit; the wait below then collects it, so
  // that no zombie stays behind.
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  const size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

namespace {
// The home folder once settled; empty until then.
std::string SettledHome;
}  // namespace

// With HOME=work/ and the current folder /srv the result is /srv/work. A home of / loses its only
// character and comes back empty.
std::string HomeFolder() {
  if (!SettledHome.empty()) return SettledHome;
  const char* home = std::getenv("HOME");
  if (!home || !home[0]) {
    const passwd* user = ::getpwuid(::getuid());
    home = user ? user->pw_dir : nullptr;
  }
  std::string folder = home ? home : "";
  if (!folder.empty() && folder[0] != '/') {
    const std::string here = CurrentFolder();
    if (!here.empty()) folder = here + (here.back() == '/' ? "" : "/") + folder;
  }
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

void SettleHomeFolder() {
  // Cleared first, as HomeFolder would otherwise hand back the old settled path.
  SettledHome.clear();
  SettledHome = HomeFolder();
}

void UnsettleHomeFolder() { SettledHome.clear(); }

std::string PicturesFolder() {
  const std::string home = HomeFolder();
  std::string answer = FirstLineOf("xdg-user-dir", "PICTURES");
  while (answer.size() > 1 && answer.back() == '/') answer.pop_back();
  // Both paths have lost their trailing slashes, so they compare directly; / needs its own test
  // because HomeFolder gives the root as an empty string.
  if (!answer.empty() && answer[0] == '/' && answer != home && answer != "/") return answer;
  return home + "/Pictures";
}

}  // namespace platform
