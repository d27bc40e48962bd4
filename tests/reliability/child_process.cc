/*
 * Forks and execs programs, then gathers their output, exit state and memory use. RunChild reads
 * both pipes in one poll loop until each reaches end of file or the deadline passes, then polls
 * wait4 until the child is reaped. One end time covers both phases, and timed_out carries over so
 * that SIGKILL is sent once. SpawnQuiet shares the exec path but leaves the reaping to its caller.
 */
#include "tests/reliability/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace quorvane::reliability {
namespace {

// The result borrows the strings' buffers, so `strings` must outlive it unchanged. The closing
// null is the terminator execv needs.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// After fork, before exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(const std::vector<char*>& argv, const std::vector<char*>& env,
                            int out_fd, int err_fd) {
  const int null_fd = ::open("/dev/null", O_RDWR);
  ::dup2(null_fd, 0);
  ::dup2(out_fd < 0 ? null_fd : out_fd, 1);
  ::dup2(err_fd < 0 ? null_fd : err_fd, 2);
  // Skips the null that Pointers appends.
  for (char* e : env) {
    if (e != nullptr) ::putenv(e);
  }
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     std::chrono::milliseconds deadline) {
  ChildResult result;
  int out_pipe[2], err_pipe[2];
  // O_CLOEXEC closes the child's original pipe ends at exec. The copies dup2 makes on 1 and 2
  // don't inherit the flag and stay open.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) return result;
  const std::vector<char*> args = Pointers(argv);
  const std::vector<char*> extra = Pointers(env);
  const pid_t pid = ::fork();
  if (pid == 0) ExecChild(args, extra, out_pipe[1], err_pipe[1]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (pid < 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return result;
  }

  const auto end = std::chrono::steady_clock::now() + deadline;
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = 2;
  // Both pipes are drained together: a child blocked on a full stderr pipe would never finish
  // while only stdout was being read.
  while (open_fds > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // The cast truncates, so 0.4 ms left counts as 0 and ends the loop.
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    const int n = ::poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll ignores a negative descriptor and zeroes its revents, so the finished pipe is
        // skipped while the other is still read.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (const pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }

  // The pipes can close before the child ends (it may close them itself): wait with the same
  // deadline.
  int status = 0;
  struct rusage usage;
  std::memset(&usage, 0, sizeof usage);
  while (true) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return result;
    // After a kill the loop goes on, since the child must still be reaped to get its status and
    // usage.
    if (!result.timed_out && std::chrono::steady_clock::now() >= end) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
    }
    ::usleep(1000);
  }
  result.max_rss_kb = usage.ru_maxrss;
  // Exit code 127 can also mean that execv failed in ExecChild.
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

pid_t SpawnQuiet(const std::vector<std::string>& argv) {
  const std::vector<char*> args = Pointers(argv);
  const std::vector<char*> none = {nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) ExecChild(args, none, -1, -1);
  return pid;
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

}  // namespace quorvane::reliability
