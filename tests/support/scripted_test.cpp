// scripted_test.cpp: see scripted_test.h.
#include "support/scripted_test.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/files.h"
#include "ocr/ocr_state.h"
#include "ocr/text_tables.h"
#include "platform/platform.h"
#include "raster/paths_file.h"
#include "raster/raster_image.h"
#include "raster/raster_tools.h"
#include "raster/rotate_scale.h"
#include "raster/speckle.h"
#include "raster/thinning.h"
#include "refine/refine.h"
#include "settings/defaults_file.h"
#include "settings/settings.h"
#include "vectorise/line_batch.h"
#include "vectorise/path_tracking.h"
#include "vectorise/run.h"
#include "vectors/dxf_writer.h"
#include "vectors/grab_tools.h"
#include "vectors/vector_undo.h"
#include "vectors/vector_scale.h"
#include "vectors/vectors_file.h"

namespace testsupport {

void ResetProgram() {
  platform::script::Reset();
  platform::ResetMenuState();
  common::FailAllocationAfter(0);
  common::FailWriteAfter(0);
  raster::ResetRasterStore();
  raster::ResetSpeckleState();
  raster::ResetRotateScaleState();
  raster::ResetPathsWorkFile();
  raster::ResetThinning();
  raster::ResetRasterTools();
  ocr::ResetTextTables();
  ocr::ResetOcr();
  vectors::ResetVectorsStore();
  vectors::ResetVectorUndo();
  vectors::ResetVectorTools();
  vectors::ResetGrabTools();
  vectors::ResetVectorScale();
  vectors::ResetDxfWriter();
  settings::ResetSettings();
  settings::ResetDefaults();
  settings::gDataFolder = DRAWMILL_DATA;
  vectorise::ResetRunState();
  refine::ResetRefineState();
  vectorise::ResetLineBatch();
  vectorise::ResetPathTracking();
  platform::script::ClearTranscript();
}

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
