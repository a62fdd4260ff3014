// run_cli.h: runs drawmill-cli for the end-to-end tests.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

struct RunResult {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// `args` go to the shell as they are (quote paths with spaces).
inline RunResult RunCli(const std::string& args) {
  RunResult r;
  std::string command = std::string(DRAWMILL_CLI) + " " + args + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int raw = ::pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}
