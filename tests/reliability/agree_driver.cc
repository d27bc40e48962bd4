// The program on the scripted platform as a process of its own, for the kill test: starts it
// on the database FILE, presses I AGREE, and exits 0 once the acceptance is stored and the main
// window shows (1 if the program ended instead).
//   agree_driver FILE
#include <cstdio>
#include <memory>

#include "core/frame/program.h"
#include "core/program/quorvane.h"
#include "tests/core/scripted_platform.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: agree_driver FILE\n");
    return 2;
  }
  quorvane::testing::ScriptedPlatform platform;
  std::unique_ptr<quorvane::frame::Program> program =
      quorvane::NewQuorvaneProgram(platform, argv[1]);
  platform.SetSink(program.get());
  program->Start();
  platform.ClickButton("UserAgreement", "AgreeBtn");
  const bool running = !program->ended() && platform.Visible("Tessaly");
  platform.SetSink(nullptr);
  return running ? 0 : 1;
}
