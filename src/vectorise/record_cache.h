// record_cache.h: the work-file records one pass walks, read once.
//
// The arc and polyline passes read records back and forth (a chain, the
// lines around it, every record again for each circle's leftovers). Read
// one by one at their offsets, each record costs a seek of the stream,
// which is a system call: on a large drawing the reading alone took most
// of the arc pass. The cache reads the pass's range in one sequential
// read and serves every later read from memory. Every change goes to the
// file at once as well (write-through), so the file stays the drawing and
// nothing is left to flush when the pass ends. Only the pass that loaded
// the cache may change the records meanwhile.
#pragma once
#include <cstdint>
#include <vector>

#include "vectors/vectors_file.h"

namespace vectorise {

class RecordCache {
 public:
  // Reads records `from` .. the last record of the file.
  void Load(int32_t from) {
    base_ = from < 0 ? 0 : from;
    recs_.clear();
    const int32_t count = vectors::gVectorsWorkFile.RecordCount;
    if (base_ >= count) return;
    recs_.reserve(std::size_t(count - base_));
    vectors::SeekTo(int64_t(base_) * vectors::kRecordBytes);
    vectors::VectorRecord r;
    for (int32_t i = base_; i < count && vectors::ReadRecord(r); ++i) recs_.push_back(r);
  }
  // Record `i`; false when it is not in the cache (before `from` or past
  // the end of the file as it was read).
  bool Read(int32_t i, vectors::VectorRecord& r) const {
    if (i < base_ || i - base_ >= int32_t(recs_.size())) return false;
    r = recs_[std::size_t(i - base_)];
    return true;
  }
  // Rewrites record `i` in the file and the cache.
  void Write(int32_t i, const vectors::VectorRecord& r) {
    if (i < base_ || i - base_ >= int32_t(recs_.size())) return;
    recs_[std::size_t(i - base_)] = r;
    vectors::RewriteRecord(int64_t(i) * vectors::kRecordBytes, r);
  }
  // Deletes record `i` in place (its kind negated) unless it is deleted
  // already: deleting twice would restore it. The kind is rewritten
  // directly, so a pass's deletions do not depend on the grab tools' query
  // mode.
  void Delete(int32_t i) {
    vectors::VectorRecord r;
    if (!Read(i, r) || r.Kind <= 0) return;
    r.Kind = int16_t(-r.Kind);
    Write(i, r);
  }
  // Puts the ends (x1, y1) and (x2, y2) into record `i`, written only when
  // they differ from what it holds.
  void MoveEnds(int32_t i, double x1, double y1, double x2, double y2) {
    vectors::VectorRecord r;
    if (!Read(i, r) || (r.X1 == x1 && r.Y1 == y1 && r.X2 == x2 && r.Y2 == y2)) return;
    r.X1 = x1;
    r.Y1 = y1;
    r.X2 = x2;
    r.Y2 = y2;
    Write(i, r);
  }
  // Appends a record to the file and the cache; returns its number.
  int32_t Append(const vectors::VectorRecord& r) {
    vectors::SeekEnd();
    vectors::AppendRecord(r);
    recs_.push_back(r);
    return base_ + int32_t(recs_.size()) - 1;
  }
  // One past the last cached record.
  int32_t End() const { return base_ + int32_t(recs_.size()); }

 private:
  int32_t base_ = 0;
  std::vector<vectors::VectorRecord> recs_;
};

}  // namespace vectorise
