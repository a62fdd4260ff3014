// scripted_test.cpp: see scripted_test.h.
#include "support/scripted_test.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/files.h"
#include "platform/platform.h"

namespace testsupport {


void ScriptedTest::SetUp() {
  ResetProgram();
  // The program's per-user folders: fresh ones of the test's own, never
  // the home of whoever runs the tests (a defaults or configuration file
  // left there by an earlier session must not change what a test sees).
  const std::string home = ScratchDir();
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
}

void ScriptedTest::TearDown() {
  EXPECT_EQ(platform::script::UnexpectedCount(), 0) << "a question or dialog had no answer";
  EXPECT_EQ(platform::script::PendingAnswers(), 0u) << "a queued answer was never asked for";
  common::FailAllocationAfter(0);
  common::FailWriteAfter(0);
}

std::string Fixture(const std::string& name) { return std::string(DRAWMILL_FIXTURES) + "/" + name; }
std::string TestData(const std::string& name) { return std::string(DRAWMILL_TESTDATA) + "/" + name; }
std::string DataFile(const std::string& name) { return std::string(DRAWMILL_DATA) + "/" + name; }

std::string ScratchDir() {
  static int counter = 0;
  std::string dir = platform::PrivateTempDir() + "/scratch" + std::to_string(++counter);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

int AuditDxf(const std::string& path) {
  // Debian's python, which python3-ezdxf installs into, before any other on PATH.
  std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  std::string script = std::string(DRAWMILL_FIXTURES) + "/../vectors/dxf_audit.py";
  std::string command = python + " " + script + " '" + path + "' >/dev/null";
  return std::system(command.c_str());
}

std::vector<std::string> Messages() {
  std::vector<std::string> out;
  for (const auto& e : platform::script::EventsOf(platform::script::EventKind::Message))
    out.push_back(e.title + "|" + e.text);
  return out;
}

}  // namespace testsupport
