#include "process.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace quorvane::db::testing {

Outcome RunProcess(const std::vector<std::string>& argv) {
  // Output goes to files rather than pipes, so that a large dump cannot block the child.
  char out_name[] = "/tmp/quorvane-tool-out-XXXXXX";
  char err_name[] = "/tmp/quorvane-tool-err-XXXXXX";
  const int out_fd = mkstemp(out_name);
  const int err_fd = mkstemp(err_name);
  Outcome run;
  if (out_fd < 0 || err_fd < 0) {
    ADD_FAILURE() << "mkstemp: " << std::strerror(errno);
    return run;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  close(out_fd);
  close(err_fd);
  run.exit_code = pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(out_name);
  run.err = ReadFile(err_name);
  unlink(out_name);
  unlink(err_name);
  return run;
}

Outcome Db(const std::vector<std::string>& args) {
  std::vector<std::string> argv{QUORVANE_DB_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

Outcome Oracle(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"node", QUORVANE_JET_ORACLE};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

namespace {
const char* const kJavaLibraries[] = {"/usr/share/java/commons-lang3.jar",
                                      "/usr/share/java/commons-logging.jar"};
}  // namespace

bool HaveJackcess() {
  for (const char* jar : kJavaLibraries) {
    if (!FileExists(jar)) return false;
  }
  return FileExists(QUORVANE_JACKCESS_CHECK) && RunProcess({"javac", "-version"}).exit_code == 0;
}

Outcome Jackcess(const std::vector<std::string>& args) {
  const std::string cache = "JACKCESS_CHECK_CACHE=" QUORVANE_JACKCESS_CACHE;
  RunProcess({"flock", QUORVANE_JACKCESS_CACHE ".lock", "env", cache, QUORVANE_JACKCESS_CHECK});
  std::vector<std::string> argv{"env", cache, QUORVANE_JACKCESS_CHECK};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

Outcome RunJackcessProgram(const std::string& name, const std::vector<std::string>& args) {
  const std::string source = QUORVANE_SOURCE_DIR "/tests/tool/jackcess/" + name + ".java";
  const std::string jar =
      (std::filesystem::path(QUORVANE_JACKCESS_CHECK).parent_path() / "jackcess.jar").string();
  const std::string text = ReadFile(source);
  const std::string dir =
      QUORVANE_BUILD_DIR "/jackcess-edit/" + std::to_string(std::hash<std::string>{}(text));
  if (!FileExists(dir + "/" + name + ".class")) {
    std::filesystem::create_directories(QUORVANE_BUILD_DIR "/jackcess-edit");
    char temp[] = QUORVANE_BUILD_DIR "/jackcess-edit/tmp-XXXXXX";
    if (mkdtemp(temp) == nullptr) return Outcome{-1, "", "cannot make a folder for " + source};
    const Outcome javac = RunProcess({"javac", "-nowarn", "-d", temp, "-cp", jar, source});
    if (javac.exit_code != 0) {
      std::filesystem::remove_all(temp);
      return javac;
    }
    std::error_code ec;
    std::filesystem::rename(temp, dir, ec);
    if (ec) std::filesystem::remove_all(temp, ec);  // another test made it first
  }
  std::string classpath = dir + ":" + jar;
  for (const char* library : kJavaLibraries) classpath += std::string(":") + library;
  std::vector<std::string> argv{"java", "-cp", classpath, name};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  ASSERT_TRUE(out.good()) << path;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

void ToolTest::SetUp() {
  char name[] = "/tmp/quorvane-tool-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr) << std::strerror(errno);
  dir_ = name;
}

void ToolTest::TearDown() {
  if (dir_.empty()) return;
  // Some tests make a read-only folder; give it back its rights so that it can go.
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_, ec))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(dir_, ec);
}

std::string ToolTest::Create(const std::string& name, const std::string& description) {
  const std::string json = Path(name + ".json");
  const std::string mdb = Path(name + ".mdb");
  WriteFile(json, description);
  const Outcome run = Db({"create", json, mdb});
  EXPECT_EQ(run.exit_code, 0) << name << ": " << run.err;
  return mdb;
}

}  // namespace quorvane::db::testing
