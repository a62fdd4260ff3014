/*
 * Checks how the string table is laid out as a plain text file, where pixel distances become
 * spaces and line breaks. Enter fills the shared string table, SaveTextFile writes it to a scratch
 * path, and the file's bytes are compared exactly. The command variant gets its path from a
 * scripted file dialog. The layout loop resets the tables before each case.
 */
#include "ocr/text_file.h"

#include <gtest/gtest.h>

#include "ocr/text_tables.h"
#include "support/scripted_test.h"

namespace {

struct Str {
  const char* text;
  int32_t x, y, height;
  bool deleted;
};

void Enter(const Str* s, int n) {
  for (int i = 0; i < n; ++i) {
    auto& e = ocr::Strings()[std::size_t(i)];
    e = ocr::StringEntry{};
    const std::string t = s[i].text;
    e.TextOffset = ocr::AppendTempText(t);
    // Deletion is marked twice, by a negative length and by the flag 255. The text itself stays
    // stored.
    e.TextLength = s[i].deleted ? -int32_t(t.size()) : int32_t(t.size());
    e.EntryFlag = s[i].deleted ? 255 : 1;
    e.OriginX = s[i].x;
    e.OriginY = s[i].y;
    e.StringHeight = s[i].height;
  }
  ocr::gStringTable.LastStringIndex = n - 1;
}

// Column distances are divided by 15: (280 - 100) / 15 = 12, less the 5 letters of SHAFT, leaves 7
// spaces. At x 130 the result would be 2 - 5, below zero, so the minimum of 4 applies. Downwards,
// 60 pixels at height 20 make 3 line breaks.
struct LayoutCase {
  const char* why;
  Str strings[4];
  int count;
  const char* file;
};
// Heights of 20 give a unit u = 5, so one column is 3u = 15 pixels.
constexpr LayoutCase kLayouts[] = {
    {"one string, then the closing line break", {{"R12.5", 100, 200, 20, false}}, 1, "R12.5\n\n"},
    {"12 columns from the first start with 5 characters: 7 spaces",
     {{"SHAFT", 100, 200, 20, false}, {"M8", 280, 200, 20, false}}, 2, "SHAFT       M8\n\n"},
    {"closer strings still get 4 spaces",
     {{"SHAFT", 100, 200, 20, false}, {"M8", 130, 200, 20, false}}, 2, "SHAFT    M8\n\n"},
    {"indent by columns from the leftmost string; rows by height",
     {{"A", 100, 200, 20, false}, {"B", 145, 260, 20, false}}, 2, "A\n\n\n   B\n\n"},
    {"a deleted string is left out as if it had never been there",
     {{"A", 100, 200, 20, false}, {"X", 130, 200, 20, true}, {"C", 175, 200, 20, false}}, 3,
     "A    C\n\n"},
    {"a string of height 0 counts as one pixel high",
     {{"A", 100, 200, 0, false}, {"B", 100, 203, 20, false}}, 2, "A\n\n\n\nB\n\n"},
};

class TextFileTest : public testsupport::ScriptedTest {};

TEST_F(TextFileTest, Layout) {
  for (const auto& c : kLayouts) {
    SCOPED_TRACE(c.why);
    ocr::ResetTextTables();
    Enter(c.strings, c.count);
    const std::string path = testsupport::ScratchDir() + "/out.txt";
    ASSERT_EQ(ocr::SaveTextFile(path), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(path), c.file);
  }
  // Looks at the latest status event after the loop, so it covers the last save.
  EXPECT_EQ(platform::script::EventsOf(platform::script::EventKind::Status).back().text,
            "Ascii file saved");
}

TEST_F(TextFileTest, EmptyTableWritesOneLineBreak) {
  const std::string path = testsupport::ScratchDir() + "/empty.txt";
  ASSERT_EQ(ocr::SaveTextFile(path), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(path), "\n");
}

TEST_F(TextFileTest, UnwritableOutputIsReportedAndNothingWritten) {
  // The folders in this path are not created, so opening the file fails.
  const std::string path = testsupport::ScratchDir() + "/no/such/folder/out.txt";
  EXPECT_EQ(ocr::SaveTextFile(path), -1);
  ASSERT_EQ(testsupport::Messages().size(), 1u);
  EXPECT_EQ(testsupport::Messages()[0], "Ascii File Error|" + path + " has not been opened");
}

TEST_F(TextFileTest, CommandAsksForTheFile) {
  const std::string path = testsupport::ScratchDir() + "/chosen.txt";
  const Str s[] = {{"DWG NO 4471", 10, 10, 20, false}};
  Enter(s, 1);
  platform::script::QueueFileChoice(path);
  EXPECT_EQ(ocr::SaveTextFileCommand(platform::FileDialog{}), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(path), "DWG NO 4471\n\n");
  platform::script::QueueFileCancel();
  // A cancelled dialog returns 1, distinct from 0 for a saved file and -1 for a failed one.
  EXPECT_EQ(ocr::SaveTextFileCommand(platform::FileDialog{}), 1);
}

}  // namespace
