/*
 * Binds one path, environment and lock wait to the free functions of jet, so that callers holding
 * a Database pass only table, row and column.
 */
#include "core/data/database.h"

#include <utility>

namespace quorvane::data {
namespace {

class JetDatabase : public Database {
 public:
  JetDatabase(std::string path, jet::Env& env, std::chrono::milliseconds command_timeout)
      : path_(std::move(path)), env_(env), command_timeout_(command_timeout) {}

  const std::string& path() const override { return path_; }

  jet::Status ReadTable(std::string_view name, jet::Table* out) override {
    // Without the jet:: qualifier the name would find this member and not the free function.
    return jet::ReadTable(path_, name, out, env_);
  }

  jet::Status WriteBoolean(jet::Table* snapshot, size_t row, std::string_view column,
                           bool value) override {
    return jet::WriteBoolean(path_, snapshot, row, column, value, env_, command_timeout_);
  }

 private:
  std::string path_;
  jet::Env& env_;
  // Used by WriteBoolean alone; ReadTable passes no wait.
  std::chrono::milliseconds command_timeout_;
};

}  // namespace

// The class has internal linkage, so other source files get one only through here.
std::unique_ptr<Database> NewJetDatabase(std::string path, jet::Env& env,
                                         std::chrono::milliseconds command_timeout) {
  return std::make_unique<JetDatabase>(std::move(path), env, command_timeout);
}

}  // namespace quorvane::data
