/*
 * True only for exactly "true"; "1", "TRUE" or unset gives false.
 */
#include "tests/support/ci.h"

#include <cstdlib>
#include <string_view>

namespace quorvane::testing {

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace quorvane::testing
