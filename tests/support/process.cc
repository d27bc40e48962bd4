/*
 * Starts child processes with posix_spawnp and, in RunProcess, gathers their output and fate under
 * a deadline. Both public functions go through Spawn, which connects the standard streams and
 * builds the environment; a negative descriptor sends its stream to /dev/null. RunProcess then
 * works in two stages with one shared end time: it reads the pipes until both close or time runs
 * out, then polls wait4 until the child is reaped. timed_out links the stages, so a child killed
 * in the first is not killed again in the second.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace quorvane::testing {
namespace {

// The pointers lead into `strings`, which must outlive the result unchanged; the closing nullptr
// marks the end of the array for exec.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// This process's environment with `extra` added; an extra NAME replaces the inherited one.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> all;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // The name keeps its '=', so an extra "HOME=/x" replaces "HOME=/root" but leaves "HOMEDIR=/y"
    // alone.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || x.compare(0, name.size(), name) == 0;
    if (!replaced) all.push_back(entry);
  }
  all.insert(all.end(), extra.begin(), extra.end());
  return all;
}

// posix_spawnp reports a program that cannot be started as an error of its own, so no code
// runs in the child between fork and exec.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int out_fd,
            int err_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0) {
    // The copy made by dup2 is not close-on-exec, so it survives exec although the pipe end it
    // came from does not.
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (err_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  const std::vector<char*> args = Pointers(argv);
  const std::vector<std::string> environment = Environment(env);
  const std::vector<char*> envp = Pointers(environment);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         std::chrono::milliseconds deadline) {
  ProcessResult result;
  if (argv.empty()) return result;
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return result;
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return result;
  }
  // The parent drops its write ends right after the spawn: read reports end of file only once no
  // write end is open anywhere.
  const pid_t pid = Spawn(argv, env, out_pipe[1], err_pipe[1]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (pid < 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    // exited stays false, which tells this apart from a child that itself exits with 127.
    result.exit_code = 127;
    result.err = "cannot start " + argv[0];
    return result;
  }

  // Both pipes are read as the child writes, so a large output cannot block it.
  const auto end = std::chrono::steady_clock::now() + deadline;
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  while (open_fds > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // The cast drops fractions, so 0.9 ms left counts as 0 and ends the wait.
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      // What was read so far is kept. Reading on to end of file could hang, since a grandchild may
      // still hold a write end.
      break;
    }
    const int n = ::poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a writer that has gone may show as POLLHUP
      // alone, and the read that returns 0 then closes this end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll ignores negative descriptors, so the array keeps its size while the other stream is
        // still open.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (const pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }

  // The pipes can close before the child ends (it may close them itself): wait with the same
  // deadline, then for the killed child.
  int status = 0;
  struct rusage usage;
  std::memset(&usage, 0, sizeof usage);
  while (true) {
    // WNOHANG gives 0 while the child runs, which lets the deadline be checked about once a
    // millisecond.
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return result;
    if (!result.timed_out && std::chrono::steady_clock::now() >= end) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
    }
    ::usleep(1000);
  }
  result.max_rss_kb = usage.ru_maxrss;
  // A child that ends just before the kill reaches it reports its own exit here, with timed_out
  // still true.
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

pid_t SpawnQuiet(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  return Spawn(argv, {}, -1, -1);
}

}  // namespace quorvane::testing
