/*
 * Starts a program with posix_spawn, waits for it to end and returns how it ended with what it
 * wrote. Argument and environment strings are built first, then a list of file actions that the
 * child carries out in order before the program starts. Output goes through two files in the
 * working folder, read back after the wait and then deleted, so two runs at once need different
 * folders.
 */
#include "cli/testing/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tarvenholm {

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ProgramRun RunProgram(const std::string& program,
                      const std::vector<std::string>& args,
                      const std::string& folder,
                      const std::map<std::string, std::string>& env,
                      ProgramOutput output, const std::string* input) {
  const std::string out_path = folder + "/.stdout";
  const std::string err_path = folder + "/.stderr";

  // The program's own path is argv[0]. The pointers in argv point into these strings, so the
  // vector must not grow once they are taken.
  std::vector<std::string> strings = {program};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_strings;
  const char* path = std::getenv("PATH");
  env_strings.push_back(std::string("PATH=") + (path ? path : "/usr/bin:/bin"));
  // The sanitizer build's options (leak suppressions among them) reach the
  // program as they reach the test.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name))
      env_strings.push_back(std::string(name) + "=" + value);
  }
  for (const auto& [key, value] : env) env_strings.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int input_ends[2] = {-1, -1};
  if (input == nullptr) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  } else {
    // The whole input is written before the child exists, so nothing drains the pipe meanwhile; a
    // larger input could block here for good.
    if (input->size() > 65536 || pipe(input_ends) != 0) return ProgramRun{};
    const ssize_t written = write(input_ends[1], input->data(), input->size());
    // With the write end closed before the spawn, the child reads end of file right after the
    // input.
    close(input_ends[1]);
    if (written != static_cast<ssize_t>(input->size())) {
      close(input_ends[0]);
      return ProgramRun{};
    }
    posix_spawn_file_actions_adddup2(&actions, input_ends[0], 0);
    posix_spawn_file_actions_addclose(&actions, input_ends[0]);
  }
  int pipe_ends[2] = {-1, -1};
  switch (output) {
    case ProgramOutput::kCaptured:
      posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case ProgramOutput::kFullDisk:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      break;
    case ProgramOutput::kClosedPipe:
      if (pipe(pipe_ends) != 0) return ProgramRun{};
      // With the reader gone and SIGPIPE ignored, the child's writes fail with EPIPE.
      close(pipe_ends[0]);
      posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
      posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
      break;
  }
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The change of folder comes after the opens, so a relative `folder` means the same place to
  // them as to the reads below.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  ProgramRun run;
  pid_t pid = 0;
  // An ignored signal stays ignored in the program started.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  if (output == ProgramOutput::kClosedPipe)
    sigaction(SIGPIPE, &ignore, &previous);
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                  argv.data(), envp.data());
  if (output == ProgramOutput::kClosedPipe) {
    sigaction(SIGPIPE, &previous, nullptr);
    // The parent's copy has to stay open until the spawn, since the child duplicates it.
    close(pipe_ends[1]);
  }
  if (input_ends[0] >= 0) close(input_ends[0]);
  if (spawned == 0) {
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    // An exit with code 2 gives status 2 and signal 0; a death by SIGKILL leaves status at -1 and
    // sets signal to 9.
    if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) run.signal = WTERMSIG(wait_status);
  }
  posix_spawn_file_actions_destroy(&actions);
  // In the modes that create no output file, Slurp cannot open one and yields an empty string.
  run.out = Slurp(out_path);
  run.err = Slurp(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return run;
}

}  // namespace tarvenholm
