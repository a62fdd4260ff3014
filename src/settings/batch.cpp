// batch.cpp: batch setup and batch run (see batch.h).
#include "settings/batch.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/files.h"
#include "common/text.h"
#include "platform/platform.h"
#include "raster/binarise.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "settings/line_reader.h"
#include "vectorise/run.h"
#include "vectors/dxf_writer.h"
#include "vectors/vectors_file.h"

namespace settings {

namespace {

// Reads a text list of raster-to-vector tasks, runs them one after another, and also writes such
// lists from dialogs. `RunBatchFile` parses the whole list with `ReadBatchFile`, then hands each
// task to `RunBatchTask`, which loads settings and raster into the program's globals, converts,
// and saves the vectors. Setup goes through `BatchSetupOpen`, `BatchSetupAddTask`, then
// `BatchSetupSave` or `BatchSetupCancel`, with the pending file held in `BatchSetupState::Out`.
// Both sides work on `gPresets`, `gVectorSettings` and the global raster and vector stores, so
// tasks must run one at a time.
constexpr const char* kBatchError = "Batch File Error";

// Columns: the key looked for in the upper-cased settings name, the preset
// it gives. Checked in this order; none found gives User.
struct NameKey {
  const char* key;
  Preset preset;
};
// The dot is part of the key and the match may start anywhere in the name: "march.set" becomes
// "MARCH.SET", which holds "ARCH." from its second letter and so gives Arch.
constexpr NameKey kNameKeys[] = {
    {"ARCH.", Preset::Arch},       {"ELEC.", Preset::Elec},     {"MECH.", Preset::Mech},
    {"MAP.", Preset::Map},         {"SKETCH.", Preset::Sketch}, {"OUTLINE.", Preset::Outline},
    {"SCANLINE.", Preset::ScanLine},
};

std::string Trim(const std::string& s) {
  // Text of white space alone brings `a` up to `b`, giving an empty string. The casts are needed
  // because `isspace` is undefined for negative char values.
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Case and surrounding blanks do not matter: " eof " ends the list too.
bool IsEndMarker(const std::string& line) { return common::Upper(Trim(line)) == "EOF"; }

platform::FileDialog BatchFileDialog() {
  platform::FileDialog fd;
  fd.title = "Open Batch File";
  fd.filters = {{"*.rbt", "*.rbt"}, {"*.*", "*.*"}};
  fd.defaultExtension = "rbt";
  return fd;
}

void ShowBatchFileNotOpened(const std::string& path) {
  platform::MessageBox(common::Lower(path) + " \nBatch File has not been opened", kBatchError,
                       platform::Icon::Warning);
}

// A path the batch file cannot hold; shows why. False when it is refused.
bool PathFits(const std::string& path, std::string& reason) {
  // `reason` is written only on refusal; the same text then goes to the message box and to the
  // caller's task result.
  if (path.size() <= kMaxBatchPath) return true;
  reason = common::Lower(path) + " \nPath is longer than 259 characters";
  platform::MessageBox(reason, kBatchError, platform::Icon::Warning);
  return false;
}

void CloseFiles() {
  if (raster::gRasterImage.RasterOpen) raster::CloseRasterStore(false);
  if (vectors::gVectorsWorkFile.VectorsOpen) vectors::CloseStore();
}

// Holds the batch-wide switches and puts them back on every way out.
struct BatchSwitches {
  // A member initialiser runs before the constructor's body, so this holds the caller's value, not
  // the 1 set below.
  int32_t resultsOff = vectorise::gRunState.ResultsMessageOff;
  BatchSwitches() {
    vectorise::gRunState.AbortFlag = 0;
    vectors::gSkipOverwriteQuestion = true;
    vectorise::gRunState.ResultsMessageOff = 1;
  }
  ~BatchSwitches() {
    // Not restored but set to false, whatever it was before the batch; only the results switch
    // gets its old value back.
    vectors::gSkipOverwriteQuestion = false;
    vectorise::gRunState.ResultsMessageOff = resultsOff;
  }
};

}  // namespace

int BatchRunResult::Failed() const {
  // Counts refused and aborted tasks as well. Tasks after a stop never enter `Tasks`, so they are
  // not counted.
  int n = 0;
  for (const auto& t : Tasks) n += t.Status != TaskStatus::Done;
  return n;
}

Preset PresetOfSettingsName(const std::string& name) {
  const std::string upper = common::Upper(name);
  // The first key in table order wins, not the first in the name: "map.arch.x" holds both "MAP."
  // and "ARCH.", and gives Arch.
  for (const auto& k : kNameKeys)
    if (upper.find(k.key) != std::string::npos) return k.preset;
  // ScanLine tasks carry the name "ScanLine", which holds no key with a dot;
  // without this they would run as User, on the normal route.
  if (Trim(upper) == "SCANLINE") return Preset::ScanLine;
  return Preset::User;
}

// Goes by the extension alone, without opening the file. An empty result means an unknown type,
// which `RunBatchTask` refuses.
std::string RasterTypeOf(const std::string& path) {
  const std::string ext = common::Upper(common::ExtensionOf(path));
  if (ext == "PCX" || ext == "IMG" || ext == "BMP") return ext;
  if (ext == "TIF" || ext == "TIFF") return "TIF";
  // The grey route (raster/binarise.h): binarised as the program's
  // threshold choice says.
  if (ext == "PNG" || ext == "PBM" || ext == "PGM" || ext == "PPM" || ext == "PNM") return ext;
  if (ext == "JPG" || ext == "JPEG") return "JPG";
  return {};
}

int ReadBatchFile(const std::string& path, std::vector<BatchTask>& tasks,
                  const VectorSettings& start) {
  tasks.clear();
  std::string text, why;
  // Bounded and without blocking: a pipe, a device (/dev/zero) or a huge
  // file is refused with its reason instead of hanging or filling memory.
  if (!common::ReadWholeFile(path, text, common::kMaxTextInput, &why)) {
    // Only a reason starting with "is " is shown, since it has to read on after "it": "is too
    // large" would become "(it is too large)".
    platform::MessageBox(common::Lower(path) + " \nBatch File has not been opened" +
                             (why.rfind("is ", 0) == 0 ? "\n(it " + why + ")" : ""),
                         kBatchError, platform::Icon::Warning);
    return kFileError;
  }
  // One bad task refuses the whole list: the tasks already read are dropped, so no batch starts
  // that would break off at a task known to be bad.
  auto refuse = [&path, &tasks](int task, const std::string& reason) {
    platform::MessageBox(common::FormatC("%s \nTask %d: ", common::Lower(path).c_str(), task) +
                             reason,
                         kBatchError, platform::Icon::Warning);
    tasks.clear();
    return kFileError;
  };
  LineReader r(text);
  // Declared outside the loop, so the values carry over: the first task starts from `start`, each
  // later one from the values of the task before it.
  VectorSettings values = start;
  std::string line;
  // An empty line ends the list just as the marker does, and so does the end of the text; a file
  // without "EOF" is still accepted.
  while (r.Line(line) && !line.empty() && !IsEndMarker(line)) {
    BatchTask t;
    t.Number = int(tasks.size()) + 1;
    // The order of reading, raster, vector, settings name, then the numbers in `FieldsOf` order,
    // must match what `BatchSetupAddTask` writes.
    t.RasterPath = line;
    r.Line(t.VectorPath);
    r.Line(t.SettingsName);
    for (int32_t* field : FieldsOf(values)) r.Number(*field);
    if (std::string range = SettingsRangeProblem(values); !range.empty())
      return refuse(t.Number, "Settings value " + range);
    // Writing a task's DXF over the batch file itself would destroy the
    // list of tasks while it runs.
    if (common::SameFile(t.VectorPath, path))
      return refuse(t.Number, common::Lower(t.VectorPath) + " is the batch file itself");
    t.Settings = values;
    tasks.push_back(std::move(t));
  }
  return kOk;
}

std::string WorkFileProblem() {
  auto& f = vectors::gVectorsWorkFile;
  if (f.Stream == nullptr) return {};
  // `ferror` also reports a write that failed earlier, when `fflush` itself may succeed and leave
  // `errno` alone. Clearing it first keeps an unrelated old error out of the message, which then
  // says "write error".
  errno = 0;
  if (std::fflush(f.Stream) == 0 && std::ferror(f.Stream) == 0) return {};
  const std::string why = errno != 0 ? std::strerror(errno) : "write error";
  return common::Lower(f.Path) + " \nVectors Work File write error (" + why +
         ")\nCheck disk space";
}

// The settings, preset flag and open files are replaced before the paths are checked, so even a
// refused task leaves its settings in the globals.
BatchTaskResult RunBatchTask(const BatchTask& task) {
  BatchTaskResult result;
  result.Number = task.Number;
  result.RasterPath = task.RasterPath;
  result.VectorPath = task.VectorPath;
  auto fail = [&result](TaskStatus status, std::string reason) {
    result.Status = status;
    result.Reason = std::move(reason);
    return result;
  };

  // Drops what the previous task left loaded. `RunBatchFile` does not close the last task's files.
  CloseFiles();
  const Preset preset = PresetOfSettingsName(task.SettingsName);
  gPresets.SettingsName = ShortenName(task.SettingsName, kMaxSettingsName);
  // Clearing first leaves the flag set on the next line as the only preset chosen, whatever the
  // previous task used.
  ClearPresetFlags();
  *FlagOf(preset) = 1;
  platform::CheckMenuItem(preset == Preset::ScanLine ? kScanLineMenuId : InfoOf(preset)->menuId,
                          true);
  gVectorSettings = task.Settings;

  std::string reason;
  if (!PathFits(task.RasterPath, reason) || !PathFits(task.VectorPath, reason))
    return fail(TaskStatus::Refused, reason);
  // Saving the vectors here would overwrite the scan they are made from.
  if (common::SameFile(task.RasterPath, task.VectorPath)) {
    reason = common::Lower(task.VectorPath) + " \nis the task's raster file itself";
    platform::MessageBox(reason, kBatchError, platform::Icon::Warning);
    return fail(TaskStatus::Refused, reason);
  }
  if (RasterTypeOf(task.RasterPath).empty()) {
    reason = common::Lower(task.RasterPath) + " \nRaster file type is not known";
    platform::MessageBox(reason, kBatchError, platform::Icon::Warning);
    return fail(TaskStatus::Refused, reason);
  }

  const std::string notOpened = common::Lower(task.VectorPath) + " \nFile has not been opened";
  // The order matters: the vector store is reset only once the raster has loaded.
  if (raster::LoadRaster(task.RasterPath) != raster::kOk || vectors::Reset() != vectors::kOk) {
    platform::MessageBox(notOpened, kBatchError, platform::Icon::Warning);
    return fail(TaskStatus::NotOpened, common::Lower(task.RasterPath) + " could not be loaded");
  }
  // `CloseFiles` goes by this flag, so the next task can close the store.
  vectors::gVectorsWorkFile.VectorsOpen = true;
  platform::WindowTitle("Drawmill [Batch Processing] " + common::Lower(task.RasterPath) +
                        " >> " + common::Lower(task.VectorPath));

  auto& run = vectorise::gRunState;
  // Cleared for each task, so that a request left over from earlier does not carry into this run.
  run.OcrOnlyRequest = 0;
  run.VectoriseOnlyRequest = 0;
  const int ran = task.Settings.OcrOn == 1 ? vectorise::RunAllCommand()
                                           : vectorise::RunVectoriseCommand();
  // Taken straight after the run but judged last: a lost work file, an unwritten DXF or a failed
  // run is reported ahead of the abort.
  const bool aborted = run.AbortFlag == 1;
  // Checked before saving, because a DXF made from a work file with lost writes would be
  // incomplete; in that case none is written.
  if (std::string lost = WorkFileProblem(); !lost.empty()) {
    platform::MessageBox(lost, "Vectors Work File Error", platform::Icon::Warning);
    return fail(TaskStatus::RunFailed, lost);
  }
  // An aborted run still leaves what it traced; that is written too.
  if (vectors::SaveVectorFile(task.VectorPath) != vectors::kDxfOk)
    return fail(TaskStatus::NotWritten, common::Lower(task.VectorPath) + " was not written");
  if (ran != vectorise::kOk) return fail(TaskStatus::RunFailed, "the conversion run failed");
  if (aborted) return fail(TaskStatus::Aborted, "Escape pressed");
  return result;
}

BatchRunResult RunBatchFile(const std::string& path, const BatchOptions& options) {
  BatchRunResult out;
  // Declared before the list is read, so its destructor also restores the switches on the early
  // return.
  BatchSwitches switches;
  std::vector<BatchTask> tasks;
  if (ReadBatchFile(path, tasks, gVectorSettings) != kOk) {
    out.Code = kFileError;
    return out;
  }
  // Task numbers start at 1, so 0 means that the batch was not stopped.
  int stoppedAt = 0;
  std::string lastRaster, lastVector;
  for (const auto& task : tasks) {
    out.Tasks.push_back(RunBatchTask(task));
    lastRaster = task.RasterPath;
    lastVector = task.VectorPath;
    const TaskStatus s = out.Tasks.back().Status;
    // An abort ends the batch whatever the options say. With three tasks and the second refused,
    // the batch stops at 2; with `ContinueAfterFailure` the third runs too and the status line
    // reports 1 of 3 failed.
    if (s == TaskStatus::Aborted || (s != TaskStatus::Done && !options.ContinueAfterFailure)) {
      stoppedAt = task.Number;
      break;
    }
  }
  if (stoppedAt > 0) {
    out.Code = kBatchStopped;
    platform::StatusLine(common::FormatC("Batch Processing Stopped at Task %d .. ", stoppedAt));
  } else if (out.Failed() > 0) {
    out.Code = kBatchStopped;
    platform::StatusLine(common::FormatC("Batch Completed, %d of %d Tasks Failed .. ",
                                         out.Failed(), int(out.Tasks.size())));
  } else {
    // A list without tasks also ends here, since nothing stopped and `Failed()` is 0.
    platform::StatusLine("Batch Processing Completed .. ");
  }
  platform::WindowTitle("Drawmill  -  " + common::Lower(lastRaster) + " >> " +
                        common::Lower(lastVector));
  return out;
}

void BatchRunCommand() {
  platform::FileDialog fd = BatchFileDialog();
  if (!platform::OpenFileDialog(fd)) return;
  (void)RunBatchFile(fd.path);
}

// --- setup ---

bool BatchSetupPrepare() {
  // Both questions come before anything is closed, so a No to either leaves raster and vectors
  // loaded. The second is asked whenever vectors are open, saved or not.
  if (raster::gRasterImage.RasterChanged &&
      !platform::AskYesNo("Raster image changes will be lost.\n\n      Continue Batch Setup ?",
                          "Raster File Warning", platform::Icon::Warning))
    return false;
  if (vectors::gVectorsWorkFile.VectorsOpen &&
      !platform::AskYesNo(
          "Vectors not previously saved will be lost.\n\n             Continue Batch Setup ?",
          "Vector File Warning", platform::Icon::Warning))
    return false;
  CloseFiles();
  return true;
}

bool BatchSetupOpen(BatchSetupState& s) {
  // Reset before the dialog, so after a cancel or a failed open `Out` is null, which makes the
  // later setup steps do nothing.
  s = BatchSetupState{};
  platform::FileDialog fd = BatchFileDialog();
  fd.mayCreate = true;  // the setup makes the file: a new name is what it wants
  if (!platform::OpenFileDialog(fd)) return false;
  s.BatchPath = fd.path;
  auto out = std::make_shared<common::SaveFile>();
  if (!out->Open(s.BatchPath, true)) {
    ShowBatchFileNotOpened(s.BatchPath);
    return false;
  }
  s.Out = std::move(out);
  s.Caption = "Batch Setup  >>  " + common::Lower(common::FileNameOf(s.BatchPath));
  return true;
}

void BatchSetupAddTask(BatchSetupState& s) {
  // This check also keeps the row index used at the end below `kMaxSetupTasks`.
  if (s.TaskCount >= kMaxSetupTasks || !s.Out) return;
  std::string reason;

  platform::FileDialog rasterDialog;
  rasterDialog.title = "Open Raster File";
  rasterDialog.filters = {{"*.bmp", "*.bmp"},
                          {"*.pcx", "*.pcx"},
                          {"*.tif", "*.tif"},
                          {"*.img", "*.img"},
                          {"All Raster Files", std::string("*.bmp;*.pcx;*.tif;*.img;") + raster::kGreyPatterns},
                          {"*.*", "*.*"},
                          // Grey and colour scans, after the original rows so that the
                          // remembered filter index keeps its meaning.
                          {"*.png", "*.png"},
                          {"*.jpg", "*.jpg;*.jpeg"},
                          {"*.pbm;*.pgm;*.ppm", "*.pbm;*.pgm;*.ppm;*.pnm"}};
  rasterDialog.defaultExtension = "bmp";
  if (!platform::OpenFileDialog(rasterDialog)) return;
  if (!PathFits(rasterDialog.path, reason)) return;

  // The mode is global and holds only while the settings dialog is up. Changes made there stay in
  // `gVectorSettings` even if the vector dialog is then cancelled.
  gPresets.BatchSetupMode = 1;
  RunSettingsDialog();
  gPresets.BatchSetupMode = 0;

  platform::FileDialog vectorDialog;
  vectorDialog.title = "Save As Vector File";
  vectorDialog.filters = {{"*.dxf", "*.dxf"}, {"*.*", "*.*"}};
  vectorDialog.defaultExtension = "dxf";
  if (!platform::SaveFileDialog(vectorDialog)) return;
  if (!PathFits(vectorDialog.path, reason)) return;

  std::string lines = rasterDialog.path + "\n" + vectorDialog.path + "\n" +
                      gPresets.SettingsName + "\n";
  // One number per line in `FieldsOf` order, so changing that order changes the file format and
  // misreads existing batch files.
  for (int32_t* field : FieldsOf(gVectorSettings)) lines += common::FormatC("%d\n", *field);
  // The task goes out in one piece after both dialogs, so cancelling either leaves no partial task
  // in the file.
  s.Out->Put(lines);
  BatchSetupRow& row = s.Rows[s.TaskCount++];
  row.RasterName = common::Lower(common::FileNameOf(rasterDialog.path));
  row.SettingsName = common::Lower(gPresets.SettingsName);
  row.VectorName = common::Lower(common::FileNameOf(vectorDialog.path));
}

void BatchSetupSave(BatchSetupState& s) {
  if (!s.Out) return;
  if (s.TaskCount == 0) {
    s.Out->Abandon();  // nothing to keep: no file is made
  } else {
    s.Out->Put("EOF\n");
    if (!s.Out->Commit()) ShowBatchFileNotOpened(s.BatchPath);
  }
  // Dropped even when the commit failed; a second save or a later cancel then finds nothing to do.
  s.Out.reset();
}

void BatchSetupCloseFiles() { CloseFiles(); }

void BatchSetupCancel(BatchSetupState& s) {
  if (s.Out) s.Out->Abandon();
  s.Out.reset();
}

void BatchSetupHelp(const BatchSetupState&) { platform::ShowHelp(kBatchSetupHelpTopic); }

void BatchSetupFinish() {
  CloseFiles();
  // The raster is closed by now; a flag left set would make `BatchSetupPrepare` warn about changes
  // that no longer exist.
  raster::gRasterImage.RasterChanged = false;
  raster::gWorkWindow = {};
  platform::WindowTitle("Drawmill");
}

}  // namespace settings
