// speckle.h: speckle removal and hole removal inside the `WorkWindow`.
//
// Owns `gSpeckleState`. Both commands share `RemoveSmallObjects`, which
// erases every black object (pixels joined through any of their eight
// neighbours) whose bounding box fits in an `ObjectSizeLimit` square. Hole
// removal runs it on the inverted image, with a notch pass first, so white
// holes and one-pixel white notches are filled. Objects are found and
// measured in a work copy of the image; pixels change in the image, so
// every decision sees the picture as it was when the routine began.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace raster {

// Results of `RemoveSmallObjects` and the commands (a count >= 0 is the
// number of objects removed).
inline constexpr int kNoWorkCopy = -1;       // no memory for the work copy (message shown)
inline constexpr int kSizeOutOfRange = -2;   // the command's size is not 1..31: nothing done
inline constexpr int kNoRasterLoaded = -3;   // the command found no raster: nothing done

// Sizes the commands act on; any other value (0 after Cancel) does nothing.
inline constexpr int32_t kMinObjectSize = 1, kMaxObjectSize = 31;

// The fill's stack holds this many (x, y) entries; the overflow step starts
// once a pixel's neighbours bring it to `kFillOverflowAt` or more. An object
// whose fill outgrows the stack again during that step, or would push past
// its last entry, counts as too large and is left alone, instead of growing
// memory for it.
inline constexpr int32_t kFillStackEntries = 4000;
inline constexpr int32_t kFillOverflowAt = 3981;

inline constexpr int32_t kHoleMode = 0, kSpeckleMode = 1;
inline constexpr int kSpeckleHelpTopic = 57, kHoleHelpTopic = 58;
inline constexpr int kSpeckleCommand = 152, kHoleCommand = 182;

struct SpeckleState {
  int32_t ObjectSizeLimit = 0;  // pixels; the largest box width and height removed
  int32_t RemovalMode = kSpeckleMode;
};
extern SpeckleState gSpeckleState;

// Removes every black object of `gWorkWindow` whose bounding box is at most
// `ObjectSizeLimit` wide and high by painting that box white (objects found
// only by pixels of the window's outermost rows and columns are never
// started from); in hole mode (`RemovalMode` 0) the notch pass runs first.
// Returns the number of objects removed, or kNoWorkCopy after it showed
// "%s \nUnable to allocate Image memory" (`RasterPath` lower-cased) titled
// "Raster File Error"; the image is then unchanged. Sets `RasterChanged`
// when a pixel changed. StatusLine and ProgressBar as a long operation.
[[nodiscard]] int RemoveSmallObjects();

// Command 152 "Speckle Removal..." after its dialog, with the dialog's
// value: `ObjectSizeLimit` := size, then, when it is 1..31, removal in
// speckle mode with the busy cursor and a redraw. Returns the count of
// removed objects, kNoWorkCopy, kSizeOutOfRange, or kNoRasterLoaded.
[[nodiscard]] int SpeckleRemovalCommand(int32_t size);
// Command 182 "Hole Removal...": the same in hole mode, with the image
// inverted just before and just after (so it ends as it began when the
// work copy cannot be had).
[[nodiscard]] int HoleRemovalCommand(int32_t size);

// The dialogs "Raster Speckle Setting" (field "Pixels Speckle Size") and
// "Raster Hole Setting" (field "Pixels Hole Size"). On opening the field
// shows `ObjectSizeFieldText`; OK stores the field read by
// `ReadObjectSize`; Cancel stores 0; Help opens topic 57 or 58 and keeps
// the dialog open.
std::string ObjectSizeFieldText();
// An unsigned whole number (blanks around it allowed); 0 when the text is
// not one or does not fit 31 bits.
int32_t ReadObjectSize(std::string_view text);
void ObjectSizeDialogOk(std::string_view fieldText);
void ObjectSizeDialogCancel();

// Start-up state.
void ResetSpeckleState();

}  // namespace raster
