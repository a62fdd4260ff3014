// scripted_test.h: the fixture every engine test starts from.
//
// `SetUp` puts every module back into its start-up state and the headless
// platform into strict mode; `TearDown` fails the test when a question or
// dialog came without a queued answer, or a queued answer was never asked
// for.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/script.h"
#include "support/reset_program.h"

namespace testsupport {

// Every module's reset, in dependency order: `ResetProgram`
// (reset_program.h).

class ScriptedTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Paths of test inputs.
std::string Fixture(const std::string& name);   // tests/fixtures/<name>
std::string TestData(const std::string& name);  // ../shared/testdata/<name>
std::string DataFile(const std::string& name);  // build/share/drawmill/<name>
// A fresh folder under the private temporary folder, for files a test writes.
std::string ScratchDir();
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Runs ezdxf's reader and audit on a DXF (tests/vectors/dxf_audit.py with
// the python that has python3-ezdxf), then GDAL's ogrinfo and LibreCAD's
// dxf2pdf; 0 when all read it without errors, ogrinfo finds as many
// entities as ezdxf and LibreCAD draws them.
int AuditDxf(const std::string& path);

// The messages shown, as "title|text".
std::vector<std::string> Messages();

}  // namespace testsupport
