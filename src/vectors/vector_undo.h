// vector_undo.h: the one-level undo of the vector editing tools.
//
// Owns `gVectorUndo`. An edit leaves behind what it takes to put the work
// file back: the `UndoMark` (vectors_file.h: the first record of one entity
// whose kinds are flipped between live and deleted), the records it changed
// with their former contents, the entities it appended, and for edits of
// recognised text the string concerned. Undo does not act at once: the
// command sets `UndoPending` and redraws, and the vector drawing pass
// (`ReplayUndo`) and the string drawing pass (`ReplayStringUndo`) carry it
// out. Invariants:
//   - `ChangedCount`, `AppendedCount` are 0..kUndoEntries;
//   - a changed entry's `Offset` is a whole record's byte offset that
//     existed when it was pushed (records are never moved by later edits).
#pragma once
#include <array>
#include <cstdint>

#include "vectors/vectors_file.h"

namespace vectors {

// Capacity of either list. A push onto a full list is refused (false): the
// tools then leave the rest of the edit undone, so that an undo always
// restores exactly what the edit changed.
inline constexpr int kUndoEntries = 60;

// Edit Vector "&UnDo" and the toolbar's undo button.
inline constexpr int kVectorUndoCommand = 164, kUndoButton = 11;

struct ChangedRecord {
  int64_t Offset = 0;   // byte offset of the record
  VectorRecord Saved;   // the record before the edit
};

struct VectorUndo {
  bool UndoPending = false;  // set by the undo command for one redraw
  std::array<ChangedRecord, kUndoEntries> Changed{};
  int ChangedCount = 0;
  std::array<int64_t, kUndoEntries> Appended{};  // offsets of first records
  int AppendedCount = 0;
  // A recognised string moved by a grab-point move: index (-1 none), and
  // its old insertion point and flag.
  int32_t MovedString = -1;
  int32_t MovedOldX = 0, MovedOldY = 0;
  uint8_t MovedOldFlag = 1;
  int32_t DeletedString = -1;  // a string deleted by an erase click, -1 none
};
extern VectorUndo gVectorUndo;

// An edit starts: both lists emptied, the `UndoMark` and both string
// entries cleared. "&UnDo" keeps its state until the edit records.
void BeginEdit();
// `UndoMark` := `offset` unless Query Vector mode is on; enables "&UnDo".
void MarkUndo(int64_t offset);
// Add to the lists; false (nothing added) when the list is full.
[[nodiscard]] bool PushChanged(int64_t offset, const VectorRecord& saved);
[[nodiscard]] bool PushAppended(int64_t offset);
// True when either list holds entries.
bool UndoListsUsed();
// Enables or greys "&UnDo" (164) and toolbar button 11.
void EnableUndo(bool enabled);

// The vector part of the undo, run by the vector drawing pass while
// `UndoPending` is set: appended entities deleted, changed records written
// back, and, when neither list had entries, the entity at the `UndoMark`
// flipped (all its records up to the next with `Link` 1). Clears
// `UndoPending` when it took anything back.
void ReplayUndo();
// The string part, run by the string drawing pass while `UndoPending` is
// still set: a moved string goes back, a deleted one comes back.
void ReplayStringUndo();
// After the redraw: the record emptied, "&UnDo" greyed.
void FinishUndo();

// Start-up state: empty, nothing pending.
void ResetVectorUndo();

}  // namespace vectors
