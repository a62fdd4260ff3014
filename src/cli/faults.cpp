// faults.cpp: see faults.h.
#include "cli/faults.h"

#include <cstdio>

#include "common/files.h"
#include "platform/headless/script.h"
#include "settings/batch.h"

namespace cli {

namespace {

// Titles of the messages a run shows when a scratch file could not be
// written; the run itself goes on and would end as a success.
constexpr const char* kScratchErrors[] = {"OCR Temp File Error", "Paths Work File Error",
                                          "Vectors Work File Error"};

}  // namespace

bool InputAcceptable(const std::string& path, int64_t maxBytes) {
  const std::string why = common::InputFileProblem(path, maxBytes);
  if (why.empty()) return true;
  std::fprintf(stderr, "drawmill-cli: %s %s\n", path.c_str(), why.c_str());
  return false;
}

std::string WorkFilesProblem() {
  if (std::string lost = settings::WorkFileProblem(); !lost.empty()) return lost;
  for (const auto& e : platform::script::Transcript()) {
    if (e.kind != platform::script::EventKind::Message) continue;
    for (const char* title : kScratchErrors)
      if (e.title == title) return e.text + " (the run's result is incomplete)";
  }
  return {};
}

void SaveFailed(const std::string& out) {
  const std::string& why = common::LastSaveError();
  std::fprintf(stderr, "drawmill-cli: %s was not written%s%s%s\n", out.c_str(),
               why.empty() ? "" : " (", why.c_str(), why.empty() ? "" : ")");
}

void SaveWarning(const std::string& out) {
  const std::string& warning = common::LastSaveWarning();
  if (!warning.empty()) std::fprintf(stderr, "drawmill-cli: warning: %s %s\n", out.c_str(), warning.c_str());
}

}  // namespace cli
