// quorvane-db, the operator's tool: creates, inspects and maintains Tessaly databases. Each
// command is one function that returns the process's exit status.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/jet/jet.h"
#include "core/windows/checksum.h"
#include "quorvane-db/description.h"
#include "quorvane-db/dump_format.h"
#include "quorvane-db/tessaly.h"

namespace quorvane::db {
namespace {

// The statuses let a script tell a failed command (1) from a wrong call (2). PrintToolHelp states
// the same three numbers in its text, so a change here needs one there.
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsageError = 2;

using Args = std::vector<std::string>;

// What `verify` and `check` suggest for a damaged file: the description survives in what the
// rows say, and `create` writes every structure anew.
std::string RebuildAdvice(const std::string& path) {
  return "; rebuild a Tessaly database with 'quorvane-db export " + path +
         " > tessaly.json', then 'quorvane-db create tessaly.json " + path + "'\n";
}

// The rows of kCommands fill this struct by position, so a field that is added or moved must be
// matched in every row. Main prints `description` straight after the usage line and adds nothing
// at the end, so the text has to end in its own newline.
struct Command {
  const char* name;
  const char* synopsis;     // the arguments, as the usage line shows them
  const char* summary;      // one line for the tool's own help
  const char* description;  // the command's help, after its usage line
  // Main compares this with the arguments given before it calls `run`; the Run functions index
  // `args` without a check of their own and depend on it.
  size_t arg_count;
  bool numeric_args;  // "-5" is an argument, not an option
  int (*run)(const Args&);
};

// Returns the failure status so that a caller can report and leave in one statement, `return
// Fail(...)`.
int Fail(const std::string& message) {
  std::fprintf(stderr, "quorvane-db: %s\n", message.c_str());
  return kFailure;
}

// An engine message names the file as a rule; where it does not, the file goes in front.
int FailOn(const std::string& path, const jet::Status& status) {
  // With path "a.mdb", the message "a.mdb: damaged" is printed as it is, while "damaged" becomes
  // "a.mdb: damaged"; the search keeps the name from appearing twice.
  if (status.message().find(path) != std::string::npos) return Fail(status.message());
  return Fail(path + ": " + status.message());
}

// Output that does not reach its destination (a full disk, a closed pipe) is a failure, not a
// success with a truncated result.
int Print(const std::string& text) {
  // The flush is part of the test because fwrite may only fill stdio's buffer, and a full disk
  // then shows up only when the buffer is written out. An empty text passes: 0 bytes written
  // equals size 0.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    return Fail(std::string("cannot write the output: ") + std::strerror(errno));
  return kSuccess;
}

// Appends to *out, so the caller passes an empty string. After a failed read *out may hold the
// part that came before the error; only the return value says whether the text is whole.
bool ReadWholeFile(const std::string& path, std::string* out, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->append(buffer, n);
  // fread returns 0 both at the end of the file and on an error, and only ferror tells them apart.
  const bool failed = std::ferror(f) != 0;
  // fclose may change errno, so the reason for a failed read is kept before the file is closed.
  const int saved = errno;
  std::fclose(f);
  if (failed) *error = std::strerror(saved);
  return !failed;
}

// The description is read and parsed in full before the database path is passed on, so a mistake
// in the description ends the command before FILE is touched.
int RunCreate(const Args& args) {
  const std::string& description_path = args[0];
  const std::string& path = args[1];
  std::string text, error;
  if (!ReadWholeFile(description_path, &text, &error))
    return Fail(description_path + ": cannot read the description: " + error);
  std::vector<jet::TableSpec> tables;
  if (jet::Status s = ParseDescription(text, &tables); !s.ok())
    return Fail(description_path + ": " + s.message());
  if (jet::Status s = jet::CreateDatabase(path, tables); !s.ok()) return FailOn(path, s);
  return kSuccess;
}

int RunExport(const Args& args) {
  const std::string& path = args[0];
  std::string json;
  std::vector<std::string> warnings;
  // Warnings go to standard error and leave the exit status alone, so standard output carries
  // nothing but the JSON and can be redirected to a file.
  if (jet::Status s = ExportTessaly(path, &json, &warnings); !s.ok()) return FailOn(path, s);
  for (const std::string& w : warnings)
    std::fprintf(stderr, "quorvane-db: warning: %s: %s\n", path.c_str(), w.c_str());
  return Print(json);
}

int RunCheck(const Args& args) {
  const std::string& path = args[0];
  CheckResult result;
  if (jet::Status s = CheckTessaly(path, &result); !s.ok()) return FailOn(path, s);
  std::string out;
  for (const std::string& p : result.problems) out += p + "\n";
  if (result.verify_findings > 0) out += path + ": damaged" + RebuildAdvice(path);
  if (result.problems.empty()) {
    out = path + ": OK, the program will run on it (" + std::to_string(result.ads) + " ads, " +
          std::to_string(result.rooms) + " rooms)\n";
  }
  if (Print(out) != kSuccess) return kFailure;
  return result.problems.empty() ? kSuccess : kFailure;
}

int RunVerify(const Args& args) {
  const std::string& path = args[0];
  jet::VerifyReport report;
  if (jet::Status s = jet::VerifyDatabase(path, {}, &report); !s.ok()) return FailOn(path, s);
  for (const std::string& note : report.notes)
    std::fprintf(stderr, "quorvane-db: note: %s: %s\n", path.c_str(), note.c_str());
  std::string out;
  for (const jet::Finding& f : report.findings) out += path + ": " + jet::FormatFinding(f) + "\n";
  if (report.findings.empty()) {
    out = path + ": OK, " + std::to_string(report.tables) + " tables, " +
          std::to_string(report.rows) + " rows, " + std::to_string(report.indexes) + " indexes, " +
          std::to_string(report.entries) + " index entries\n";
  } else {
    out += path + ": " + std::to_string(report.problems) + " problem" +
           (report.problems == 1 ? "" : "s") + RebuildAdvice(path);
  }
  if (Print(out) != kSuccess) return kFailure;
  return report.findings.empty() ? kSuccess : kFailure;
}

int RunTables(const Args& args) {
  std::string out;
  if (jet::Status s = FormatTableList(args[0], &out); !s.ok()) return FailOn(args[0], s);
  return Print(out);
}

int RunDump(const Args& args) {
  // A table's dump can be large: it is written from its blocks, never gathered into one string.
  BlockText out;
  // A failure returns before anything is written, so standard output never carries part of a dump
  // because of a table that could not be read.
  if (jet::Status s = FormatTableDump(args[0], args[1], &out); !s.ok()) return FailOn(args[0], s);
  // WriteTo writes to the descriptor and bypasses stdio's buffer. Flushing first keeps earlier
  // buffered output ahead of the dump, and either call leaves its reason in errno for the message.
  if (std::fflush(stdout) != 0 || !out.WriteTo(STDOUT_FILENO))
    return Fail(std::string("cannot write the output: ") + std::strerror(errno));
  return kSuccess;
}

int RunChecksum(const Args& args) {
  const std::string& text = args[0];
  int64_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  // from_chars stops at the first character that does not fit, so "12x" parses as 12 with `end` at
  // the x; requiring `end` to be the end of the text rejects it. A leading minus sign is accepted
  // here.
  const bool all_digits = !text.empty() && end == text.data() + text.size();
  // For a number too large for int64_t, from_chars still moves `end` past all its digits. Such a
  // number is well formed, so it is let through to get the range message and status 1 instead of a
  // usage error.
  if (!all_digits || (error != std::errc() && error != std::errc::result_out_of_range)) {
    std::fprintf(stderr,
                 "quorvane-db checksum: N must be a whole number of ads, not '%s'\n"
                 "Try 'quorvane-db checksum --help'.\n",
                 text.c_str());
    return kUsageError;
  }
  // `count` means something only when `error` is clear, hence the order of the tests. "-5" parses
  // but is below 0, so it ends in the same range message as a number that is too large.
  const std::optional<std::string> checksum =
      error == std::errc() && count >= 0 ? main_window::ChecksumForAdCount(count) : std::nullopt;
  if (!checksum) {
    return Fail(text + " ads are beyond the checksum's range: it allows 0 to " +
                std::to_string(main_window::kMaxAds) + " ads");
  }
  return Print(*checksum + "\n");
}

int SetAccepted(const std::string& path, bool value) {
  jet::Table cksum;
  if (jet::Status s = jet::ReadTable(path, kChecksumTable, &cksum); !s.ok()) return FailOn(path, s);
  if (cksum.row_count() == 0) return Fail(path + ": table CKSUM has no rows");
  // The command says what the flag is to be: whatever another writer stored since the read
  // above is no conflict (the row is read again under the lock).
  if (jet::Status s = jet::StoreBoolean(path, &cksum, 0, kReadUserColumn, value); !s.ok())
    return FailOn(path, s);
  return kSuccess;
}

int RunAccept(const Args& args) { return SetAccepted(args[0], true); }
int RunReset(const Args& args) { return SetAccepted(args[0], false); }

// clang-format off
const Command kCommands[] = {
  {"create", "DESCRIPTION.json FILE", "write a new database from a description",
   "Writes a new Jet 4.0 database FILE from DESCRIPTION.json, replacing FILE whole if it exists.\n"
   "A symbolic link stays: the file it leads to is replaced (or created).\n"
   "The description is either the Tessaly form, which gets the tables CKSUM, ADS and ROOMS and\n"
   "the program's checksum for its number of ads:\n"
   "  {\"agreement\": \"...\", \"accepted\": false,\n"
   "   \"ads\": [{\"url\": \"...\", \"seconds\": 10}], \"rooms\": [{\"name\": \"...\", \"url\": \"...\"}],\n"
   "   \"checksum\": \"...\"}            (optional: store this text instead of the computed one)\n"
   "or the generic form, for any tables:\n"
   "  {\"tables\": [{\"name\": \"T\", \"columns\": [{\"name\": \"C\", \"type\": \"text\", \"size\": 50}],\n"
   "               \"rows\": [[\"value\"], [null]]}]}\n"
   "Types: text (size 1-255, default 255), memo, boolean (yes/no), byte, integer, long, single,\n"
   "double, currency (a number or a decimal text), datetime (\"YYYY-MM-DDTHH:MM:SS[.mmm]\").\n",
   2, false, RunCreate},
  {"export", "FILE", "print the Tessaly description of a database",
   "Prints the Tessaly description of FILE as JSON, the form that 'create' reads, so that\n"
   "export, edit, create maintains a database. \"checksum\" is printed only when the stored text\n"
   "is not the one the program computes for the number of ads. What the description cannot\n"
   "hold is reported as a warning on standard error.\n",
   1, false, RunExport},
  {"check", "FILE", "say whether the program will run on a database",
   "Checks the tables CKSUM, ADS and ROOMS and their columns, that CKSUM and ADS have rows,\n"
   "that every ad interval is a whole number from 1 to 32767, that the number of ads is within\n"
   "the checksum's range and that the stored checksum is the program's, and what 'verify'\n"
   "finds in those three tables. Prints one line per problem and exits 1, or one OK line and\n"
   "exits 0.\n",
   1, false, RunCheck},
  {"verify", "FILE", "check a whole database as a strict reader does",
   "Reads every table of FILE, system tables too: its definition, its rows, its owned,\n"
   "free-space and long-value page maps, and every index: the tree's pages, each entry against\n"
   "the row it points to (key, order, coverage, duplicates, uniqueness); then the catalog and\n"
   "the global page map. Prints one line per problem, naming the table, index and page (at\n"
   "most 10 of one kind in each index or table, then how many more), the number of problems\n"
   "and the repair ('export' then 'create' rebuilds a Tessaly database), and exits 1; or one\n"
   "OK line and exits 0.\n",
   1, false, RunVerify},
  {"tables", "FILE", "list the user tables",
   "Prints the names of the user tables of FILE, one per line, in catalog order.\n",
   1, false, RunTables},
  {"dump", "FILE TABLE", "print a table in the canonical form",
   "Prints TABLE of FILE: a line with the columns' names and types, then one JSON array per row.\n",
   2, false, RunDump},
  {"checksum", "N", "print the stored-checksum text for N ads",
   "Prints the text that CKSUM's CheckSum must hold for a database of N ads.\n",
   1, true, RunChecksum},
  {"accept", "FILE", "mark the agreement as accepted",
   "Sets ReadUser of the first CKSUM row of FILE to true, in place. A lock that another\n"
   "program holds on FILE is waited for at most 30 seconds.\n",
   1, false, RunAccept},
  {"reset", "FILE", "mark the agreement as not accepted",
   "Sets ReadUser of the first CKSUM row of FILE to false, in place, so that the program asks\n"
   "for the agreement again.\n",
   1, false, RunReset},
};
// clang-format on

void PrintToolHelp(std::FILE* to) {
  std::fprintf(to,
               "Usage: quorvane-db COMMAND [ARGUMENTS]\n"
               "Creates, inspects and maintains Tessaly databases (Jet 4.0 .mdb files).\n\n"
               "Commands:\n");
  for (const Command& c : kCommands) {
    // Command and synopsis are padded together to 30 columns. The longest now, "create
    // DESCRIPTION.json FILE", takes 28; printf does not cut a longer one, so it would push its
    // summary out of line.
    const std::string left = std::string(c.name) + " " + c.synopsis;
    std::fprintf(to, "  %-30s %s\n", left.c_str(), c.summary);
  }
  std::fprintf(to,
               "\nRun 'quorvane-db COMMAND --help' for more about a command.\n"
               "Exit status: 0 on success, 1 on failure, 2 on a usage error.\n");
}

// `command` is null when no command is known yet. With "dump" the lines start "quorvane-db dump: "
// and end "Try 'quorvane-db dump --help'."; with null the command and the space before it drop
// out.
int UsageError(const std::string& message, const char* command) {
  std::fprintf(stderr, "quorvane-db%s%s: %s\nTry 'quorvane-db%s%s --help'.\n", command ? " " : "",
               command ? command : "", message.c_str(), command ? " " : "", command ? command : "");
  return kUsageError;
}

// Finds the command in kCommands, sorts the remaining words into options and arguments, checks
// their number and hands over to the command's function, whose result becomes the exit status.
int Main(int argc, char** argv) {
  if (argc < 2) return UsageError("no command given", nullptr);
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    PrintToolHelp(stdout);
    return kSuccess;
  }
  const Command* command = nullptr;
  for (const Command& c : kCommands) {
    if (first == c.name) command = &c;
  }
  if (command == nullptr) {
    return first.starts_with("-")
               ? UsageError("unknown option '" + std::string(first) + "'", nullptr)
               : UsageError("unknown command '" + std::string(first) + "'", nullptr);
  }

  Args args;
  bool options_done = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Only the character after the sign is looked at, so "-5x" counts as numeric too; RunChecksum
    // then rejects it with its own message.
    const bool numeric = arg.size() > 1 && arg[1] >= '0' && arg[1] <= '9';
    // A lone "-" is an argument because of the size test. For checksum, "-5" is an argument as
    // well, while for the other commands it is an unknown option.
    if (!options_done && arg.size() > 1 && arg[0] == '-' && !(command->numeric_args && numeric)) {
      // After "--" each word is an argument, which is how a file named "-a.mdb" can be given. A
      // second "--" is then itself an argument.
      if (arg == "--") {
        options_done = true;
        continue;
      }
      // Help is answered as soon as it is reached, before the number of arguments is checked, so
      // "dump --help" works without FILE and TABLE. An unknown option further left is reported
      // first.
      if (arg == "--help" || arg == "-h") {
        std::printf("Usage: quorvane-db %s %s\n%s", command->name, command->synopsis,
                    command->description);
        return kSuccess;
      }
      return UsageError("unknown option '" + std::string(arg) + "'", command->name);
    }
    args.emplace_back(arg);
  }
  // The number must match exactly. "dump a.mdb" gives "expects FILE TABLE (1 argument given)" and
  // status 2.
  if (args.size() != command->arg_count) {
    return UsageError("expects " + std::string(command->synopsis) + " (" +
                          std::to_string(args.size()) + " argument" +
                          (args.size() == 1 ? "" : "s") + " given)",
                      command->name);
  }
  return command->run(args);
}

}  // namespace
}  // namespace quorvane::db

int main(int argc, char** argv) { return quorvane::db::Main(argc, argv); }
