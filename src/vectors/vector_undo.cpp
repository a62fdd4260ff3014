// vector_undo.cpp: see vector_undo.h.
#include "vectors/vector_undo.h"

#include "ocr/text_tables.h"
#include "platform/platform.h"

namespace vectors {

// Keeps what is needed to take back the latest edit and replays it on request. `BeginEdit` clears
// the previous record, the mark and push functions fill it, and `ReplayUndo` and then
// `ReplayStringUndo` use it while `UndoPending` is set. Whichever restores something clears that
// flag, so the string part acts only if the vector part found nothing. `FinishUndo` then empties
// the record.
VectorUndo gVectorUndo;

void BeginEdit() {
  auto& u = gVectorUndo;
  // Resetting the counts is enough, since entries beyond them are not read.
  u.ChangedCount = 0;
  u.AppendedCount = 0;
  u.MovedString = -1;
  u.DeletedString = -1;
  gUndoMark = -1;
}

void EnableUndo(bool enabled) {
  platform::EnableMenuItem(kVectorUndoCommand, enabled);
  platform::DrawToolbarButton(kUndoButton, enabled ? platform::ButtonState::Released
                                                   : platform::ButtonState::Disabled);
}

void MarkUndo(int64_t offset) {
  if (gQueryVectorMode) return;
  gUndoMark = offset;
  EnableUndo(true);
}

bool PushChanged(int64_t offset, const VectorRecord& saved) {
  auto& u = gVectorUndo;
  if (u.ChangedCount >= kUndoEntries) return false;
  u.Changed[std::size_t(u.ChangedCount++)] = {offset, saved};
  return true;
}

bool PushAppended(int64_t offset) {
  auto& u = gVectorUndo;
  if (u.AppendedCount >= kUndoEntries) return false;
  u.Appended[std::size_t(u.AppendedCount++)] = offset;
  return true;
}

bool UndoListsUsed() { return gVectorUndo.ChangedCount > 0 || gVectorUndo.AppendedCount > 0; }

void ReplayUndo() {
  auto& u = gVectorUndo;
  if (!u.UndoPending) return;
  // The stream position is put back at the end, so a caller in the middle of reading can continue.
  const int64_t resume = Tell();
  VectorRecord r;
  for (int i = 0; i < u.AppendedCount; ++i) {
    SeekTo(u.Appended[std::size_t(i)]);
    if (!ReadRecord(r)) continue;
    // The read moved the stream on by one record, so it is repositioned before the rewrite.
    SeekTo(u.Appended[std::size_t(i)]);
    (void)DeleteRecord(r);
  }
  if (u.AppendedCount > 0) u.UndoPending = false;
  for (int i = 0; i < u.ChangedCount; ++i)
    RewriteRecord(u.Changed[std::size_t(i)].Offset, u.Changed[std::size_t(i)].Saved);
  if (u.ChangedCount > 0) u.UndoPending = false;
  Flush();
  // Flipping the sign works both ways: a drawn entity disappears and a deleted one returns. A
  // rectangle marked at byte 72 covers offsets 72, 108, 144 and 180, and the loop stops at the
  // next `Link` 1 or the end of the records.
  if (u.UndoPending && gUndoMark >= 0) {
    // The entity at the mark: its first record, then every continuation.
    int64_t at = gUndoMark;
    bool first = true;
    while (at < int64_t(gVectorsWorkFile.RecordCount) * kRecordBytes) {
      SeekTo(at);
      if (!ReadRecord(r)) break;
      if (!first && r.Link == 1) break;
      SeekTo(at);
      (void)DeleteRecord(r);
      first = false;
      at += kRecordBytes;
    }
    if (!first) u.UndoPending = false;
  }
  SeekTo(resume);
}

void ReplayStringUndo() {
  auto& u = gVectorUndo;
  if (!u.UndoPending) return;
  auto& strings = ocr::Strings();
  const int32_t last = ocr::gStringTable.LastStringIndex;
  // The index is checked against the current table, which may have been emptied since the edit.
  if (u.MovedString >= 0 && u.MovedString <= last) {
    auto& s = strings[std::size_t(u.MovedString)];
    s.OriginX = u.MovedOldX;
    s.OriginY = u.MovedOldY;
    s.EntryFlag = u.MovedOldFlag;
    u.UndoPending = false;
  } else if (u.DeletedString >= 0 && u.DeletedString <= last) {
    auto& s = strings[std::size_t(u.DeletedString)];
    // A deleted string carries a negative length; the test keeps a live one from being negated.
    if (s.TextLength < 0) s.TextLength = -s.TextLength;
    s.EntryFlag = 1;
    u.UndoPending = false;
  }
}

void FinishUndo() {
  gVectorUndo.UndoPending = false;
  BeginEdit();
  EnableUndo(false);
}

void ResetVectorUndo() {
  gVectorUndo = VectorUndo{};
  gUndoMark = -1;
}

}  // namespace vectors
