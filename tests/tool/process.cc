/*
 * Starts the database tool and the independent readers as child processes through RunProcess, and
 * hands their exit code and output to the tests. Each runner puts its fixed command line in front
 * of the caller's arguments. The oracle's table dumps are adjusted afterwards, and the Java
 * runners first see to it that compiled classes are there. Tests that run at once share those
 * classes, so they are made under a lock or by renaming a finished folder into place.
 */
#include "process.h"

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "tests/support/oracle_dates.h"

namespace quorvane::db::testing {

ProcessResult Db(const std::vector<std::string>& args) {
  std::vector<std::string> argv{QUORVANE_DB_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

ProcessResult Oracle(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"node", QUORVANE_JET_ORACLE};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessResult result = RunProcess(argv);
  // Two arguments mean a file and a table, so the output is a dump whose dates need converting;
  // other output stays as it is.
  if (args.size() == 2) result.out = ::quorvane::testing::OracleDumpWithAccessDates(result.out);
  return result;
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

ProcessResult Jackcess(const std::vector<std::string>& args) {
  const std::string cache = "JACKCESS_CHECK_CACHE=" QUORVANE_JACKCESS_CACHE;
  RunProcess({"flock", QUORVANE_JACKCESS_CACHE ".lock", "env", cache, QUORVANE_JACKCESS_CHECK});
  std::vector<std::string> argv{"env", cache, QUORVANE_JACKCESS_CHECK};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

ProcessResult RunJackcessProgram(const std::string& name, const std::vector<std::string>& args) {
  const std::string source = QUORVANE_SOURCE_DIR "/tests/tool/jackcess/" + name + ".java";
  const std::string jar =
      (std::filesystem::path(QUORVANE_JACKCESS_CHECK).parent_path() / "jackcess.jar").string();
  const std::string text = ReadText(source);
  // Named after a hash of the source text, so an edited program is compiled again into a new
  // folder, while unchanged text finds its classes here.
  const std::string dir =
      QUORVANE_BUILD_DIR "/jackcess-edit/" + std::to_string(std::hash<std::string>{}(text));
  if (!FileExists(dir + "/" + name + ".class")) {
    std::filesystem::create_directories(QUORVANE_BUILD_DIR "/jackcess-edit");
    char temp[] = QUORVANE_BUILD_DIR "/jackcess-edit/tmp-XXXXXX";
    if (mkdtemp(temp) == nullptr) {
      ProcessResult failed;
      failed.err = "cannot make a folder for " + source;
      return failed;
    }
    const ProcessResult javac = RunProcess({"javac", "-nowarn", "-d", temp, "-cp", jar, source});
    if (javac.exit_code != 0) {
      std::filesystem::remove_all(temp);
      return javac;
    }
    std::error_code ec;
    // A folder can't be renamed over one that has files in it, so the loser of a race gets an
    // error, drops its own copy and uses the winner's classes.
    std::filesystem::rename(temp, dir, ec);
    if (ec) std::filesystem::remove_all(temp, ec);  // another test made it first
  }
  std::string classpath = dir + ":" + jar;
  for (const char* library : kJavaLibraries) classpath += std::string(":") + library;
  std::vector<std::string> argv{"java", "-cp", classpath, name};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

// Blank lines are kept, but the final newline adds none: "a\n\nb\n" gives three lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A failed create is recorded without stopping the test, and the path is returned either way.
std::string ToolTest::Create(const std::string& name, const std::string& description) {
  const std::string json = Path(name + ".json");
  const std::string mdb = Path(name + ".mdb");
  WriteText(json, description);
  const ProcessResult run = Db({"create", json, mdb});
  EXPECT_EQ(run.exit_code, 0) << name << ": " << run.err;
  return mdb;
}

}  // namespace quorvane::db::testing
