// command_handlers.h: the handler of every row of the command table. Each
// takes the command id it was dispatched for. A handler set to nullptr
// here belongs to a module that is not built yet: its item stays greyed.
#pragma once
#include "shell/commands.h"
#include "shell/file_commands.h"
#include "shell/shell.h"

namespace shell {

// The vector tools (vector_tool_events.cpp).
void VectorUndoCommand(int id);  // 164
void GrabToolCommand(int id);    // 197, 208..210, 213, 216, 240
void AttachCommand(int id);      // 199
void EscapeCommand(int id);      // 8: cancels a tool drag

// Auto save (auto_save.cpp): the intervals 290..297.
void AutoSaveCommand(int id);
// Raster undo (raster_tool_events.cpp): 280 in raster edit mode; 163, the
// toolbar's "UnDo Edit", undoes in the current edit mode.
void RasterUndoCommand(int id);
void UndoEditCommand(int id);

// Whether the module behind a handler is built: false for the vector
// editing tools, their draw and erase modes and the grab snap until the
// vector tools' module fills its hooks.
bool HandlerBuilt(int id);

// File menu (file_commands.cpp) and program (dispatch.cpp).
void ExitCommand(int id);
void SaveTextFileCommand(int id);
void ScaleVectorsCommand(int id);
void TiffWarningsCommand(int id);

// Edit Raster.
// 276 and 277 (raster_tool_events.cpp): the mode, then the raster tools
// offered.
void RasterModeCommand(int id);
inline void RasterDrawModeCommand(int id) { RasterModeCommand(id); }
inline void RasterEraseModeCommand(int id) { RasterModeCommand(id); }
inline void RasterToolCommand(int id) { ToolCommand(id); }
void PenSizeCommand(int id);
void NegativeImageCommand(int id);
void SpeckleCommand(int id);
void HoleCommand(int id);
void ThinCommand(int id);
void OrthoThinCommand(int id);
void OutlineCommand(int id);
void ThickenCommand(int id);
void RotateCommand(int id);
void RotateByLineCommand(int id);
void ScaleRasterCommand(int id);

// Edit Vector.
void VectorDrawModeCommand(int id);   // 278, 279 (vector_tool_events.cpp)
void VectorEraseModeCommand(int id);
void VectorToolCommand(int id);       // 267..275
void GrabSnapCommand(int id);
void MakePolylinesItem(int id);
void UnmakePolylinesItem(int id);

// View.
void ZoomCommand(int id);
void PanCommand(int id);
void DisplayToggleCommand(int id);
void GrabPointSizeCommand(int id);
void CursorTypeCommand(int id);
void TextDisplayCommand(int id);

// Type, OCR, Run, Batch, Help.
void TypeCommand(int id);
void ScanLineCommand(int id);
void OcrSettingsCommand(int id);
void CharSizeCommand(int id);
void BuildStringsCommand(int id);
void OcrRotationCommand(int id);
void NetworksCommand(int id);
void TrainingCommand(int id);
void RunCommand(int id);
void StatisticsCommand(int id);
void BatchSetupCommand(int id);
void BatchRunCommand(int id);
void HelpCommand(int id);
void AboutCommand(int id);

// Toolbar-only commands that forward to a tool or mode command.
void ToolbarForward(int id);
// The command a toolbar-only command forwards to in the current edit mode
// (0 when none).
int ForwardTarget(int id, bool rasterMode, bool vectorMode, bool eraseMode);

}  // namespace shell
