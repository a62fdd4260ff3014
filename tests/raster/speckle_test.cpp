/*
 * Draws pictures as text, runs the speckle or hole removal on them, and compares the rows that
 * remain and the value returned. Both commands work on the global image within the work window and
 * need a second copy of it in memory. They return the number of objects removed, or a code when
 * the size, the memory or the picture is missing or unusable. Two large pictures put the fill's
 * stack under load. The dialog functions at the end share the size through gSpeckleState.
 */
#include "raster/speckle.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/files.h"
#include "picture.h"
#include "platform/headless/script.h"
#include "raster/raster_image.h"
#include "support/scripted_test.h"

namespace {

using platform::script::EventKind;

// Rows separated by '|'.
std::vector<std::string> Split(const char* picture) {
  // A dot is white and a hash black. A bar at the very end adds no empty row, and long pictures in
  // the table break their literals right after a bar, so joining them keeps the rows apart.
  std::vector<std::string> rows;
  std::stringstream in(picture);
  for (std::string row; std::getline(in, row, '|');) rows.push_back(row);
  return rows;
}

// The size bounds width and height alike, and holes selects which of the two commands runs. The
// removed count covers whole objects: a notch pixel filled by hole removal changes the picture but
// leaves the count at 0.
struct RemovalCase {
  const char* why;
  const char* before;
  int32_t size;
  bool holes;
  const char* after;
  int removed;
  raster::WorkWindow window{};  // all 0: the whole image
};

// In the L-shape case the box spans columns 1 to 5 and rows 1 to 5, and clearing it takes columns
// 4 and 5 of the crossing line, leaving 6 to 12. In the first window case the line covers columns
// 1 to 3, but the window starts at column 2; the part inside is 2 wide, fits size 2 and goes,
// while column 1 stays.
constexpr RemovalCase kRemovalCases[] = {
    {"size 2 erases a single pixel", "......|.#....|......|......", 2, false,
     "......|......|......|......", 1},
    {"size 2 erases a 2 x 2 square", "......|.##...|.##...|......", 2, false,
     "......|......|......|......", 1},
    {"size 2 keeps a 3-pixel line", "......|.###..|......|......", 2, false,
     "......|.###..|......|......", 0},
    {"an object on the outermost row alone is never started from", "..#...|......|......|......", 2,
     false, "..#...|......|......|......", 0},
    {"an object reaching inside is measured with its border pixels and erased whole",
     "..#...|..#...|......|......", 2, false, "......|......|......|......", 1},
    {"the border pixel makes that object 3 high, too high for size 2",
     "..#...|..#...|..#...|......", 2, false, "..#...|..#...|..#...|......", 0},
    {"a speck touching a line only at a corner belongs to the line and is kept",
     ".........|.......#.|.######..|.........", 2, false,
     ".........|.......#.|.######..|.........", 0},
    {"an L-shape 5 x 5 with size 5 clears its whole box, a crossing line's pixels too",
     "..............|.#............|.#............|.#..#########.|.#............|.#####........|"
     "..............",
     5, false,
     "..............|..............|..............|......#######.|..............|..............|"
     "..............",
     1},
    {"a 3 x 3 white hole inside a thick line is filled with hole size 3",
     ".........|.#######.|.#######.|.##...##.|.##...##.|.##...##.|.#######.|.#######.|.........", 3,
     true,
     ".........|.#######.|.#######.|.#######.|.#######.|.#######.|.#######.|.#######.|.........", 1},
    {"a hole open to the outside is part of the background and stays",
     ".........|.#######.|.#######.|.##......|.##...##.|.##...##.|.#######.|.#######.|.........", 3,
     true,
     ".........|.#######.|.#######.|.##......|.##...##.|.##...##.|.#######.|.#######.|.........", 0},
    {"the tip of a one-pixel white notch is filled, the rest of the notch stays",
     ".........|.#######.|.#######.|.##.####.|.##.####.|.........|.........", 1, true,
     ".........|.#######.|.#######.|.#######.|.##.####.|.........|.........", 0},
    {"a 1 x 3 enclosed white slit has no notch: its middle pixel has two white neighbours only",
     ".........|.#######.|.###.###.|.###.###.|.###.###.|.#######.|.........", 1, true,
     ".........|.#######.|.###.###.|.###.###.|.###.###.|.#######.|.........", 0},
    {"a 4 x 4 hole is kept with hole size 3",
     "..........|.########.|.##....##.|.##....##.|.##....##.|.##....##.|.########.|..........", 3,
     true,
     "..........|.########.|.##....##.|.##....##.|.##....##.|.##....##.|.########.|..........", 0},
    {"a notch on the second row is beyond the notch pass, which starts on the third",
     "#########|###.#####|###.#####|.........|.........", 1, true,
     "#########|###.#####|###.#####|.........|.........", 0},
    {"an object is measured inside the window only: its pixel outside does not count",
     "..........|..........|.###......|..........|..........|..........", 2, false,
     "..........|..........|.#........|..........|..........|..........", 1, {2, 1, 8, 4}},
    {"only the window counts: outside kept, on its edge not started from, inside erased",
     "..........|.#........|..#..#....|..........|..........|..........", 2, false,
     "..........|.#........|..#.......|..........|..........|..........", 1, {2, 1, 8, 4}},
};

class SpeckleTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    // The size limit outlives a call, so it is reset to keep one test's size out of the next.
    raster::ResetSpeckleState();
  }
};

TEST_F(SpeckleTest, RemovesWhatFitsTheSizeAndKeepsTheRest) {
  for (const auto& c : kRemovalCases) {
    SCOPED_TRACE(c.why);
    testpicture::Load(Split(c.before));
    const raster::WorkWindow& w = c.window;
    // Set after loading. Nothing else in the loop resets the window, so cases without one of their
    // own rely on the load for the whole image.
    if (w.Right != 0) raster::gWorkWindow = w;
    const int removed =
        c.holes ? raster::HoleRemovalCommand(c.size) : raster::SpeckleRemovalCommand(c.size);
    EXPECT_EQ(removed, c.removed);
    EXPECT_EQ(testpicture::Rows(), Split(c.after));
    // Compares the pictures and not the count, because the filled notch tip returns 0 and must
    // still mark the image as changed.
    EXPECT_EQ(raster::gRasterImage.RasterChanged, std::string(c.before) != c.after);
  }
}

TEST_F(SpeckleTest, HoleRemovalLeavesThePaddingBitsAsTheyWere) {
  testpicture::Load(Split(".........|.#######.|.##.####.|.#######.|........."));
  raster::gRasterImage.Bits[3] = 0x5A;  // bits past the 9-pixel width
  // The white pixel at column 3 of row 2 is the one hole. A 9-pixel row has a stride of 4 bytes,
  // so byte 3 lies in the padding of row 0, which must come through unchanged.
  ASSERT_EQ(raster::HoleRemovalCommand(1), 1);
  EXPECT_EQ(raster::gRasterImage.Bits[3], 0x5A);
}

// A bar 20 x 400 holds more pixels than the fill's stack. The overflow
// step carries on from the moved entries, so the bar is measured (and kept)
// whole; ending the fill when the stack filled up would leave a few of its
// pixels unvisited, to be found later as a small object and erased.
TEST_F(SpeckleTest, ObjectLargerThanTheFillStackIsMeasuredWholeAndKept) {
  testpicture::LoadBlank(40, 420);
  for (int y = 10; y < 410; ++y)
    for (int x = 10; x < 30; ++x) testpicture::SetBlack(x, y);
  // Two objects beside the bar: a single pixel, and two pixels that touch at a corner and so count
  // as one. That gives the result 2, with the bar's 8000 pixels left.
  testpicture::SetBlack(35, 100);
  testpicture::SetBlack(3, 415);
  testpicture::SetBlack(4, 416);
  EXPECT_EQ(raster::SpeckleRemovalCommand(31), 2);
  EXPECT_EQ(testpicture::BlackCount(), 20 * 400);
}

// On a large solid area each overflow step that finds the object not too
// large may leave as many entries as it moved, and the next pixel adds up
// to seven more: on this block the stack creeps up to its last entry. The
// fill then counts the object as too large; the block stays, nothing is
// written past the stack.
TEST_F(SpeckleTest, FillThatWouldPassTheLastStackEntryCountsAsTooLarge) {
  testpicture::LoadBlank(3220, 1020);
  for (int y = 10; y < 1010; ++y)
    for (int x = 10; x < 3210; ++x) testpicture::SetBlack(x, y);
  // A lone pixel outside the block. Its removal shows that giving up on the block does not end the
  // whole run, and that the block adds nothing to the count.
  testpicture::SetBlack(3215, 5);
  EXPECT_EQ(raster::SpeckleRemovalCommand(31), 1);
  EXPECT_EQ(testpicture::BlackCount(), 3200 * 1000);
}

TEST_F(SpeckleTest, ReportsProgressAsALongOperation) {
  testpicture::Load(Split("......|.#....|......|......"));
  ASSERT_EQ(raster::SpeckleRemovalCommand(3), 1);
  std::vector<std::string> status;
  for (const auto& e : platform::script::EventsOf(EventKind::Status)) status.push_back(e.text);
  EXPECT_EQ(status, (std::vector<std::string>{"Allocating Image Memory ..  ", "Removing Speckles ..  "}));
  auto progress = platform::script::EventsOf(EventKind::Progress);
  // Must hold before the entries are indexed from both ends below.
  ASSERT_GE(progress.size(), 4u);
  EXPECT_EQ(progress.front().value, 0);
  // The image has four rows, and the values run from 1 to 2, the inner rows from which an object
  // can be started. A 0 comes before them and another after them.
  EXPECT_EQ(progress[1].value, 1);
  EXPECT_EQ(progress[progress.size() - 2].value, 2);
  EXPECT_EQ(progress.back().value, 0);

  // Without this the second status text would still be the one from the speckle run.
  platform::script::ClearTranscript();
  testpicture::Load(Split("......|.##...|.#....|......"));
  ASSERT_EQ(raster::HoleRemovalCommand(3), 0);
  EXPECT_EQ(platform::script::EventsOf(EventKind::Status).at(1).text, "Removing Holes ..  ");
}

TEST_F(SpeckleTest, NoMemoryForTheWorkCopyKeepsThePicture) {
  for (bool holes : {false, true}) {
    SCOPED_TRACE(holes ? "holes" : "speckles");
    platform::script::ClearTranscript();
    // The pixels join at a corner into one object 4 wide and 2 high. Size 5 would erase it, so an
    // unchanged picture shows that the speckle run really stopped.
    testpicture::Load(Split("......|.#....|..###.|......"));
    const auto before = raster::gRasterImage.Bits;
    common::FailAllocationAfter(1);
    const int result = holes ? raster::HoleRemovalCommand(5) : raster::SpeckleRemovalCommand(5);
    EXPECT_EQ(result, raster::kNoWorkCopy);
    EXPECT_EQ(raster::gRasterImage.Bits, before);
    EXPECT_FALSE(raster::gRasterImage.RasterChanged);
    EXPECT_EQ(testsupport::Messages(),
              (std::vector<std::string>{
                  "Raster File Error|c:/scans/plan.bmp \nUnable to allocate Image memory"}));
  }
}

TEST_F(SpeckleTest, SizeOutsideOneToThirtyOneDoesNothingAndSaysNothing) {
  // The nearest values on both sides of the range and a negative one; 31 itself is accepted in the
  // fill tests above.
  for (int32_t size : {0, 32, -1}) {
    SCOPED_TRACE(size);
    testpicture::Load(Split("......|.#....|......|......"));
    platform::script::ClearTranscript();
    EXPECT_EQ(raster::SpeckleRemovalCommand(size), raster::kSizeOutOfRange);
    EXPECT_EQ(raster::HoleRemovalCommand(size), raster::kSizeOutOfRange);
    EXPECT_EQ(testpicture::Rows()[1], ".#....");
    EXPECT_TRUE(platform::script::EventsOf(EventKind::Message).empty());
    EXPECT_TRUE(platform::script::EventsOf(EventKind::Status).empty());
    // The size is stored even when it is refused, so the dialog's field would show it next.
    EXPECT_EQ(raster::gSpeckleState.ObjectSizeLimit, size);
  }
}

TEST_F(SpeckleTest, WithoutARasterNothingIsRead) {
  // A window with a real extent does not prove that there are pixels, so the commands must look at
  // the image itself.
  raster::gWorkWindow = {0, 0, 99, 99};  // a drawing is open, no image
  EXPECT_EQ(raster::SpeckleRemovalCommand(4), raster::kNoRasterLoaded);
  EXPECT_EQ(raster::HoleRemovalCommand(4), raster::kNoRasterLoaded);
}

struct SizeTextCase {
  const char* why;
  const char* text;
  int32_t value;
};
// Text that is not wholly an unsigned number, apart from blanks around it, gives 0, and so does
// one too large for 32 bits. The commands refuse a size of 0, so a bad entry removes nothing.
constexpr SizeTextCase kSizeTexts[] = {
    {"a plain number", "12", 12},
    {"blanks around it", " 7 ", 7},
    {"not a number", "abc", 0},
    {"a sign makes it no unsigned number", "-3", 0},
    {"trailing letters", "5px", 0},
    {"empty field", "", 0},
    {"too large for the record", "99999999999", 0},
};

TEST_F(SpeckleTest, DialogReadsAnUnsignedWholeNumberAndCancelLeavesZero) {
  for (const auto& c : kSizeTexts) {
    SCOPED_TRACE(c.why);
    raster::ObjectSizeDialogOk(c.text);
    EXPECT_EQ(raster::gSpeckleState.ObjectSizeLimit, c.value);
  }
  raster::ObjectSizeDialogOk("9");
  EXPECT_EQ(raster::ObjectSizeFieldText(), "9");
  // Cancel does not bring back the earlier 9. It stores 0, a size at which neither command does
  // anything.
  raster::ObjectSizeDialogCancel();
  EXPECT_EQ(raster::ObjectSizeFieldText(), "0") << "the next dialog shows 0";
}

}  // namespace
