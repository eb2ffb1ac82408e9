// A test whose middle part must run as an ordinary user: permission bits do
// not stop root, and the suite may run as root. The test is run once more
// in a fresh process of this test program, as the user "nobody" when the
// suite runs as root (through setpriv), with extra environment if asked
// (an LD_PRELOAD interposer, for example); that process runs only the
// middle part. The parts before and after run here, as the user who runs
// the tests, so that they can make and look at files the ordinary user may
// not read.
#pragma once
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace farsk_test {

// Set in the process that runs the middle part: the folder of the test.
constexpr const char* UserFolderVariable = "FARSK_TEST_USER_FOLDER";

// How the middle part can be run here; empty when it can, else why not.
inline std::string WhyNoOrdinaryUser(uid_t& uid, gid_t& gid) {
  uid = ::geteuid();
  gid = ::getegid();
  if (uid != 0) return {};
  const passwd* user = ::getpwnam("nobody");
  if (!user) return "there is no user \"nobody\" to run as";
  uid = user->pw_uid;
  gid = user->pw_gid;
  if (::access("/usr/bin/setpriv", X_OK) != 0) return "setpriv (util-linux) is not installed";
  return {};
}

// Whether the user may pass through every folder on the way to `path`
// (the search bit that applies to the user: owner, group or others).
inline bool Reachable(const std::string& path, uid_t uid, gid_t gid) {
  std::filesystem::path at;
  for (const auto& part : std::filesystem::path(path)) {
    at /= part;
    struct stat st {};
    if (::stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    mode_t bit = st.st_uid == uid ? S_IXUSR : st.st_gid == gid ? S_IXGRP : S_IXOTH;
    if (uid != 0 && !(st.st_mode & bit)) return false;
  }
  return true;
}

// The temporary folder to make the test's folder in: the system's
// ($TMPDIR), unless the user cannot reach into it (a private $TMPDIR of
// mode 700), then /tmp or /var/tmp; "" when the user can reach none.
inline std::string ReachableTemporaryFolder(uid_t uid, gid_t gid) {
  std::error_code ec;
  std::vector<std::string> candidates;
  std::string system = std::filesystem::temp_directory_path(ec).string();
  if (!ec) candidates.push_back(system);
  candidates.insert(candidates.end(), {"/tmp", "/var/tmp"});
  for (const std::string& candidate : candidates) {
    std::string folder = std::filesystem::weakly_canonical(candidate, ec).string();
    if (!ec && Reachable(folder, uid, gid)) return folder;
  }
  return {};
}

// Runs prepare(folder) here, act(folder) as an ordinary user in a fresh
// process of this test, then check(folder) here. The folder is new, owned
// by the ordinary user, and removed afterwards. `environment` holds
// NAME=VALUE entries added for the fresh process.
inline void RunAsOrdinaryUser(const std::function<void(const std::string& folder)>& prepare,
                              const std::function<void(const std::string& folder)>& act,
                              const std::function<void(const std::string& folder)>& check,
                              const std::vector<std::string>& environment = {}) {
  if (const char* folder = std::getenv(UserFolderVariable)) {
    act(folder);  // the fresh process
    return;
  }
  uid_t uid = 0;
  gid_t gid = 0;
  std::string why = WhyNoOrdinaryUser(uid, gid);
  if (!why.empty()) GTEST_SKIP() << "this test needs an ordinary user: " << why;

  std::string parent = ReachableTemporaryFolder(uid, gid);
  if (parent.empty()) {
    GTEST_SKIP() << "this test needs a temporary folder that uid " << uid
                 << " can reach, and neither $TMPDIR nor /tmp nor /var/tmp is one";
  }
  std::string folder = parent + "/farsk-user-XXXXXX";
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  folder = std::filesystem::canonical(folder).string() + "/";
  struct Remove {
    std::string Path;
    ~Remove() {
      std::error_code ignored;
      std::filesystem::remove_all(Path, ignored);
    }
  } remove{folder};
  ASSERT_EQ(::chown(folder.c_str(), uid, gid), 0);
  prepare(folder);
  if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;

  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> args;
  if (::geteuid() == 0) {
    args = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid), "--clear-groups",
            "--"};
  }
  args.push_back(self);
  args.push_back(std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name());
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(UserFolderVariable) + "=" + folder);
  // The fresh process makes its own temporary folders where it can reach,
  // and runs the one test whole, whatever share of the tests this process
  // was given.
  std::erase_if(env, [](const std::string& e) {
    return e.rfind("TMPDIR=", 0) == 0 || e.rfind("GTEST_TOTAL_SHARDS=", 0) == 0 || e.rfind("GTEST_SHARD_INDEX=", 0) == 0 ||
           e.rfind("GTEST_SHARD_STATUS_FILE=", 0) == 0;
  });
  env.push_back("TMPDIR=" + parent);
  for (const std::string& e : environment) {
    std::string name = e.substr(0, e.find('=') + 1);
    std::string value = e;
    for (auto it = env.begin(); it != env.end();) {
      if (it->rfind(name, 0) == 0) {
        // A variable given twice gets the new value after the old one, as a
        // list (ASAN_OPTIONS takes ':' between options).
        value = *it + ":" + e.substr(name.size());
        it = env.erase(it);
      } else {
        ++it;
      }
    }
    env.push_back(value);
  }
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::fflush(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0) << argv[0];
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the part run as uid " << uid << " did not end normally (status " << status << ")";
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the part run as uid " << uid << " failed (its output is above)";
  check(folder);
}

}  // namespace farsk_test
