// batch.h: batch files ("*.rbt"): the setup that writes one task at a
// time, and the run that carries the tasks out unattended.
//
// A batch file holds twelve lines per task (raster path, vector path,
// `SettingsName`, the nine VectorSettings values "%d") and ends with a line
// "EOF". The end marker is a line that is "EOF" after trimming blanks, in
// any case; a path that merely contains those letters is a task like any
// other. A file without the marker runs to its end; an empty line where a
// task's raster path should be ends it too. Lines may end in CRLF.
//
// Soundness rules beyond the file format:
//   - the setup writes beside the target and replaces it only on "Save",
//     so "Cancel" (or "Save" with no task) leaves an existing file as it was;
//   - a path longer than `kMaxBatchPath` characters is refused with a
//     message, never cut; a settings name is matched against the preset
//     keys whole and then shortened to 31 characters (`ShortenName`);
//   - a task's raster type comes from its file name's extension;
//   - a task's own `OcrOn` decides whether its run recognises text;
//   - no results message is shown while a batch runs;
//   - a batch that stops early says so (task number and reason) and does
//     not report "Batch Processing Completed .. ".
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace common { class SaveFile; }

namespace settings {

inline constexpr int kBatchStopped = -2;  // a task failed or Escape was pressed
inline constexpr int kMaxSetupTasks = 6;  // the setup writes at most six
inline constexpr std::size_t kMaxBatchPath = 259;
inline constexpr int kBatchSetupHelpTopic = 109;
inline constexpr int kBatchSetupCommand = 132, kBatchRunCommand = 133;

// One task as read from the file.
struct BatchTask {
  int Number = 0;              // 1-based position in the file
  std::string RasterPath;      // as written
  std::string VectorPath;      // the DXF file to write
  std::string SettingsName;    // the whole line; shortened when put in force
  VectorSettings Settings;     // a value the file does not give is the previous task's
};

enum class TaskStatus {
  Done,         // converted and written
  Aborted,      // Escape during the run: its DXF is written, no further task starts
  Refused,      // a path too long, or a raster type that is not known
  NotOpened,    // the raster could not be loaded, or the work file not reset
  RunFailed,    // the conversion run reported a failure, or its work file lost records
  NotWritten,   // the DXF could not be written
};
struct BatchTaskResult {
  int Number = 0;
  std::string RasterPath, VectorPath;  // the task's, as the file gave them
  TaskStatus Status = TaskStatus::Done;
  std::string Reason;  // "" for Done; otherwise what went wrong, for the front end
};

struct BatchOptions {
  bool ContinueAfterFailure = false;  // go on after a failed task (Escape still stops)
};
struct BatchRunResult {
  int Code = kOk;  // kOk, kFileError (batch file not opened), kBatchStopped
  std::vector<BatchTaskResult> Tasks;  // one per task started
  int Failed() const;
};

// Reads the tasks of a batch file. `start` gives the values a first task
// does not hold. kOk, or kFileError after "%s \nBatch File has not been
// opened" (path lower-cased) titled "Batch File Error", followed by the
// reason when the file is a pipe, a device or too large. Also kFileError,
// with no task, after "%s \nTask %d: ..." when a task holds a setting
// beyond kMaxSettingValue or writes its DXF over the batch file itself.
[[nodiscard]] int ReadBatchFile(const std::string& path, std::vector<BatchTask>& tasks,
                                const VectorSettings& start);

// The preset flag a task runs under, from its settings name (the first of
// "ARCH.", "ELEC.", "MECH.", "MAP.", "SKETCH.", "OUTLINE.", "SCANLINE."
// contained in the upper-cased name; otherwise User). The name "ScanLine"
// itself, which ScanLine tasks carry, also gives ScanLine.
Preset PresetOfSettingsName(const std::string& name);
// The raster type of a path from its extension ("PCX", "IMG", "TIF" for
// .tif and .tiff, "BMP"); "" when it is none of these.
std::string RasterTypeOf(const std::string& path);

// Why the vectors work file lost records during the run ("" when it kept
// them all): buffered records reach the file here, and a full temporary
// folder shows as a write error, which would otherwise give a DXF of no
// entities and a success.
std::string WorkFileProblem();

// One task: closes what is open, puts the task's preset flag and settings
// in force, loads the raster, runs the conversion ("&All\tF8" when the
// task's `OcrOn` is 1, else vectorisation only) and writes the DXF. Shows
// the message of a failure. The caller sets `gSkipOverwriteQuestion`.
BatchTaskResult RunBatchTask(const BatchTask& task);

// "Batch &Run..." on a chosen file: every task in turn, stopping at the
// first failure unless `options` say otherwise, and always after Escape.
// Ends with StatusLine "Batch Processing Completed .. " when every task
// ran, else "Batch Processing Stopped at Task %d .. " (or, going on after
// failures, "Batch Completed, %d of %d Tasks Failed .. "), and the window
// title "Drawmill  -  %s >> %s" with the last paths. The overwrite question
// is skipped and the results message held back for the whole batch, both
// restored on every way out.
BatchRunResult RunBatchFile(const std::string& path, const BatchOptions& options = {});
// Command 133: the batch file dialog, then `RunBatchFile`.
void BatchRunCommand();

// --- the setup dialog ("BATCHSETUP") ---

struct BatchSetupRow {
  std::string RasterName, SettingsName, VectorName;  // lower-cased, without folders
};
struct BatchSetupState {
  std::string BatchPath;  // the chosen batch file
  std::string Caption = "Batch Setup";
  int TaskCount = 0;      // 0 .. 6
  BatchSetupRow Rows[kMaxSetupTasks];
  std::shared_ptr<common::SaveFile> Out;  // the file being written, beside the target
};

// Steps before the dialog: the two lost-work questions (No: false, nothing
// changes), then the raster and the vector file are closed.
bool BatchSetupPrepare();
// Opening: the batch file dialog and the file made beside the target.
// False when the dialog is to close at once (cancelled, or the file could
// not be made: "%s \nBatch File has not been opened" shown).
bool BatchSetupOpen(BatchSetupState& s);
// Closes the raster and the vector file without a question (the desktop
// program asks first and closes only once the batch file was chosen).
void BatchSetupCloseFiles();
// "Add Task" (1007): ignored with six tasks. Raster dialog, the settings
// dialog in batch mode, "Save As Vector File"; cancelling either file
// dialog ends the step without writing.
void BatchSetupAddTask(BatchSetupState& s);
// "Save" (1): the "EOF" line and the file put in place; with no task no
// file is made. "Cancel" (2): nothing is put in place. Both close.
void BatchSetupSave(BatchSetupState& s);
void BatchSetupCancel(BatchSetupState& s);
// "Help" (3): topic 109.
void BatchSetupHelp(const BatchSetupState& s);
// After the dialog: nothing open, title "Drawmill".
void BatchSetupFinish();

}  // namespace settings
