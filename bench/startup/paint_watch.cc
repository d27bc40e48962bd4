// Start-up watcher: starts a command and reports, from outside the program, when the screen has
// come to show the program's first window in its final, painted state. The same watcher times
// every program, so nothing in a program under test has to cooperate.
//   paint_watch [--verbose] [--poll-ms N] [--settle-ms N] [--timeout-ms N] -- COMMAND [ARGS...]
//
// Method: the whole X screen is grabbed (MIT-SHM) every poll and sampled on a grid. Each grab
// that differs from the previous distinct one is kept with its time. Once the screen has not
// changed by more than the tolerance for the settle time, the last grab is the final picture;
// "painted" is the time of the earliest grab from which every later grab is within the
// tolerance of that final picture. The tolerance lets a blinking caret pass. Times count from
// just before the command is started. The command is then ended (SIGTERM, SIGKILL if needed).
// Prints "painted_ms=<ms> frames=<n>" on success; exits 1 with a message otherwise.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kGridStep = 4;          // sample every 4th pixel of every 4th row
constexpr double kTolerance = 0.002;  // 0.2 % of the samples may differ (the caret)

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void SleepMs(double ms) {
  timespec ts{
      static_cast<time_t>(ms / 1e3),
      static_cast<long>((ms - static_cast<double>(static_cast<time_t>(ms / 1e3)) * 1e3) * 1e6)};
  nanosleep(&ts, nullptr);
}

struct Frame {
  double ms;
  std::vector<uint32_t> samples;
};

double DifferingFraction(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  return static_cast<double>(differ) / static_cast<double>(a.size());
}

bool ChildRunning(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

void EndChild(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    SleepMs(20);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  double poll_ms = 4, settle_ms = 1500, timeout_ms = 30000;
  bool verbose = false;
  int first = 1;
  for (; first < argc; ++first) {
    std::string a = argv[first];
    if (a == "--") {
      ++first;
      break;
    }
    if (a == "--verbose") {
      verbose = true;
      continue;
    }
    if (first + 1 >= argc) break;
    if (a == "--poll-ms")
      poll_ms = std::atof(argv[++first]);
    else if (a == "--settle-ms")
      settle_ms = std::atof(argv[++first]);
    else if (a == "--timeout-ms")
      timeout_ms = std::atof(argv[++first]);
    else
      break;
  }
  if (first >= argc) {
    std::fprintf(
        stderr,
        "usage: paint_watch [--poll-ms N] [--settle-ms N] [--timeout-ms N] -- COMMAND...\n");
    return 2;
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || !XShmQueryExtension(display)) {
    std::fprintf(stderr, "paint_watch: no X display with MIT-SHM\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
  XShmSegmentInfo shm{};
  XImage* image = XShmCreateImage(
      display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
      ZPixmap, nullptr, &shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
  shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line * image->height),
                     IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  XShmAttach(display, &shm);
  XSync(display, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);  // freed once both sides detach

  auto grab = [&] {
    XShmGetImage(display, root, image, 0, 0, AllPlanes);
    std::vector<uint32_t> samples;
    samples.reserve(static_cast<size_t>((width / kGridStep + 1) * (height / kGridStep + 1)));
    for (int y = 0; y < height; y += kGridStep) {
      for (int x = 0; x < width; x += kGridStep) {
        samples.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xffffffu);
      }
    }
    return samples;
  };

  std::vector<Frame> frames;
  frames.push_back({0, grab()});

  pid_t pid = 0;
  const double start = NowMs();
  if (posix_spawnp(&pid, argv[first], nullptr, nullptr, argv + first, environ) != 0) {
    std::fprintf(stderr, "paint_watch: cannot start %s\n", argv[first]);
    return 1;
  }

  // The picture that later grabs are held against for "no change beyond the tolerance".
  size_t stable_index = 0;
  bool ok = false;
  while (true) {
    SleepMs(poll_ms);
    const double t = NowMs() - start;
    std::vector<uint32_t> samples = grab();
    if (samples != frames.back().samples) frames.push_back({t, std::move(samples)});
    if (DifferingFraction(frames.back().samples, frames[stable_index].samples) > kTolerance) {
      stable_index = frames.size() - 1;
    }
    if (stable_index > 0 && t - frames[stable_index].ms >= settle_ms) {
      ok = true;
      break;
    }
    if (t > timeout_ms) break;
    if (!ChildRunning(pid)) {
      pid = 0;
      break;
    }
  }
  if (pid != 0) EndChild(pid);
  XShmDetach(display, &shm);
  shmdt(shm.shmaddr);
  XCloseDisplay(display);
  if (!ok) {
    std::fprintf(stderr, "paint_watch: %s\n",
                 pid == 0 ? "the command ended first" : "the screen did not settle in time");
    return 1;
  }

  const std::vector<uint32_t>& final_picture = frames.back().samples;
  size_t painted = frames.size() - 1;
  while (painted > 1 &&
         DifferingFraction(frames[painted - 1].samples, final_picture) <= kTolerance) {
    --painted;
  }
  if (verbose) {
    for (const Frame& f : frames) {
      std::fprintf(stderr, "  %8.2f ms  %6.3f %% off the final picture\n", f.ms,
                   100 * DifferingFraction(f.samples, final_picture));
    }
  }
  std::printf("painted_ms=%.2f frames=%zu\n", frames[painted].ms, frames.size());
  return 0;
}
