/*
 * Runs a program by composing one shell command line and reading its standard output through a
 * pipe. RunProgram quotes the words and passes the line to RunInFolder, which changes folder,
 * drains the pipe, collects the exit status and then reads standard error back from its file.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "process_runner.h"
#include "process_runner_posix.h"

namespace t310::test {

int ProcessId() {
  return static_cast<int>(::getpid());
}

std::filesystem::path PathOf(std::string_view bytes) {
  return std::filesystem::path(std::string(bytes));
}

std::string Utf8Of(const std::filesystem::path& path) {
  return path.string();
}

bool FileNameAllowed(std::string_view name) {
  // The explicit length 2 keeps the null character in the set.
  return name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

ProgramRun RunInFolder(const std::string& folder, const std::string& command) {
  const std::string line = "cd '" + folder + "' && " + command + " 2>stderr.txt";
  ProgramRun run;
  FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return run;
  char buf[4096];
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, pipe)) > 0;) run.out.append(buf, got);
  const int wait = ::pclose(pipe);
  run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  std::ifstream err(folder + "/stderr.txt", std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return run;
}

std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  // A quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ProgramRun RunProgram(const std::string& folder, const Environment& environment,
                      const std::string& program, const std::vector<std::string>& args) {
  std::string command;
  // Names stay unquoted, since the shell would take a quoted one for a command, not an assignment.
  for (const auto& [name, value] : environment) command += name + "=" + ShellQuoted(value) + " ";
  command += ShellQuoted(program);
  for (const std::string& a : args) command += " " + ShellQuoted(a);
  return RunInFolder(folder, command);
}

}  // namespace t310::test
