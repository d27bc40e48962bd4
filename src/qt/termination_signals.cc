#include "qt/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <utility>

namespace quorvane::qt {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe lives as long as the process: a handler may run at any moment, the last one of the
// program's end included, and must never write to a closed descriptor.
int pipe_fds[2] = {-1, -1};
// Atomic, not volatile: two signals sent at once may be handled at once, on two threads (the
// kernel gives the second to another thread while the first is still pending on its own), and
// only one of them may be the first.
std::atomic<int> signals_received{0};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

// Only async-signal-safe calls: _exit, write, and errno kept for the code it interrupted.
void OnSignal(int number) {
  int none = 0;
  if (!signals_received.compare_exchange_strong(none, number)) _exit(128 + number);
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = write(pipe_fds[1], &byte, 1);
  errno = saved_errno;
}

// The signals the program was started with ignored (`nohup` ignores SIGHUP, a shell's
// background job SIGINT): those stay ignored, as the one who started it asked.
void InstallHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // The other two wait while one is handled, so the first one's byte is written whole.
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) {
    struct sigaction old = {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> on_first_signal, QObject* parent)
    : QObject(parent), on_first_signal_(std::move(on_first_signal)) {
  if (pipe_fds[0] < 0 && pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("quorvane: cannot watch the termination signals: pipe2");
    return;
  }
  notifier_ = new QSocketNotifier(pipe_fds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Received(); });
  InstallHandlers();
}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::Received() {
  unsigned char bytes[16];
  while (read(pipe_fds[0], bytes, sizeof bytes) > 0) {
  }
  const int number = signals_received.load();
  if (number == 0 || !on_first_signal_) return;
  // Whatever holds the end up (a page process that does not answer), it is bounded.
  std::thread([number] {
    std::this_thread::sleep_for(std::chrono::seconds(kGraceSeconds));
    std::fprintf(stderr, "quorvane: the end took more than %d seconds; ending at once\n",
                 kGraceSeconds);
    _exit(128 + number);
  }).detach();
  std::function<void()> run = std::move(on_first_signal_);
  on_first_signal_ = nullptr;
  run();
}

}  // namespace quorvane::qt
