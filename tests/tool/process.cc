#include "process.h"

#include <sstream>

namespace quorvane::db::testing {

ProcessResult Db(const std::vector<std::string>& args) {
  std::vector<std::string> argv{QUORVANE_DB_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

ProcessResult Oracle(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"node", QUORVANE_JET_ORACLE};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

bool HaveJackcess() {
  for (const char* jar :
       {"/usr/share/java/commons-lang3.jar", "/usr/share/java/commons-logging.jar"}) {
    if (!FileExists(jar)) return false;
  }
  return FileExists(QUORVANE_JACKCESS_CHECK) && RunProcess({"javac", "-version"}).exit_code == 0;
}

ProcessResult Jackcess(const std::vector<std::string>& args) {
  const std::string cache = "JACKCESS_CHECK_CACHE=" QUORVANE_JACKCESS_CACHE;
  RunProcess({"flock", QUORVANE_JACKCESS_CACHE ".lock", "env", cache, QUORVANE_JACKCESS_CHECK});
  std::vector<std::string> argv{"env", cache, QUORVANE_JACKCESS_CHECK};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ToolTest::Create(const std::string& name, const std::string& description) {
  const std::string json = Path(name + ".json");
  const std::string mdb = Path(name + ".mdb");
  WriteText(json, description);
  const ProcessResult run = Db({"create", json, mdb});
  EXPECT_EQ(run.exit_code, 0) << name << ": " << run.err;
  return mdb;
}

}  // namespace quorvane::db::testing
