// help_pages_test.cpp: the settings help page in the build tree states
// the values of the shipped preset files, read the way the program reads
// them, so a changed preset file cannot leave the help behind.
#include <string>

#include "settings/settings.h"
#include "shell_fixture.h"

namespace {

class HelpPages : public shelltest::ShellTest {};

TEST_F(HelpPages, PresetTableHoldsTheShippedValues) {
  const std::string page = testsupport::ReadFileBytes(testsupport::DataFile("help/settings.html"));
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(page.find('@'), std::string::npos) << "every placeholder was filled";
  for (const auto& info : settings::kPresetTable) {
    const std::string name = std::string(info.fileName).substr(0, std::string(info.fileName).find('.'));
    SCOPED_TRACE(name);
    settings::gPresets.SettingsFilePath = testsupport::DataFile(info.fileName);
    ASSERT_EQ(settings::ReadSettingsFile(), 0);
    const auto& v = settings::gVectorSettings;
    auto onOff = [](int32_t f) { return std::string(f == 1 ? "on" : "off"); };
    const std::string row = "<a href=\"#" + name + "\">";
    const std::size_t at = page.find(row);
    ASSERT_NE(at, std::string::npos);
    const std::string cells = page.substr(at, page.find("</tr>", at) - at);
    std::string expected;
    for (int32_t n : {v.RasterLineWidth, v.LineDeviation, v.ArcDeviation, v.HVSnap, v.CornerSnap,
                      v.PassThroSnap})
      expected += "<td>" + std::to_string(n) + "</td>";
    expected += "<td>" + onOff(v.Orthogonality) + "</td><td>" + onOff(v.OcrOn) + "</td><td>" +
                onOff(v.PolyOn) + "</td>";
    EXPECT_NE(cells.find(expected), std::string::npos) << cells;
    // The preset's own section says its width too.
    const std::string section = page.substr(page.find("<a name=\"" + name + "\">"));
    EXPECT_NE(section.find("raster line width " + std::to_string(v.RasterLineWidth) + ","),
              std::string::npos);
  }
}

}  // namespace
