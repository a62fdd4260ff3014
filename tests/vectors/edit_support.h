// edit_support.h: the fixture of the vector editing tests: an open, empty
// drawing on a 200 x 200 raster, records put in and read back, and the
// undo taken as the drawing pass takes it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/raster_image.h"
#include "support/scripted_test.h"
#include "vectors/vector_undo.h"
#include "vectors/vectors_file.h"

namespace edittest {

using vectors::VectorRecord;

// A record as a table row writes it.
struct Rec {
  int16_t kind;
  double x1, y1, x2, y2;
  int16_t link;
};
inline constexpr Rec kNone{0, 0, 0, 0, 0, 0};  // ends a fixed-size list

inline bool operator==(const VectorRecord& a, const Rec& b) {
  return a.Kind == b.kind && a.X1 == b.x1 && a.Y1 == b.y1 && a.X2 == b.x2 && a.Y2 == b.y2 &&
         a.Link == b.link;
}

inline void Put(const Rec* rows) {
  vectors::SeekEnd();
  for (; rows->kind != 0; ++rows)
    vectors::AppendRecord(rows->kind, rows->x1, rows->y1, rows->x2, rows->y2, rows->link);
  vectors::Flush();
}

inline std::vector<VectorRecord> All() {
  std::vector<VectorRecord> out;
  VectorRecord r;
  for (int32_t i = 0; i < vectors::gVectorsWorkFile.RecordCount; ++i)
    if (vectors::ReadRecordAt(i, r)) out.push_back(r);
  return out;
}

// The records every reader takes: live, and no second arc record without
// its first before it.
inline std::vector<VectorRecord> Drawing() {
  std::vector<VectorRecord> out;
  const auto all = All();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& r = all[i];
    if (r.Kind <= 0) continue;
    if (r.Kind == vectors::kArc && r.Link != 1 &&
        (i == 0 || all[i - 1].Kind != vectors::kArc || all[i - 1].Link != 1))
      continue;
    out.push_back(r);
  }
  return out;
}

inline std::string Describe(const std::vector<VectorRecord>& rs) {
  std::string s;
  for (const auto& r : rs)
    s += "{" + std::to_string(r.Kind) + ", " + std::to_string(r.X1) + ", " + std::to_string(r.Y1) +
         ", " + std::to_string(r.X2) + ", " + std::to_string(r.Y2) + ", " +
         std::to_string(r.Link) + "} ";
  return s;
}

inline void ExpectDrawing(const Rec* rows) {
  const auto got = Drawing();
  std::size_t n = 0;
  bool same = true;
  for (; rows[n].kind != 0; ++n)
    if (n >= got.size() || !(got[n] == rows[n])) same = false;
  EXPECT_TRUE(same && n == got.size()) << "drawing: " << Describe(got);
}

// Undo as the command does it: pending, the vector pass's replay, the
// string pass's, then the record emptied.
inline void Undo() {
  vectors::gVectorUndo.UndoPending = true;
  vectors::ReplayUndo();
  vectors::ReplayStringUndo();
  vectors::FinishUndo();
}

// The records that were in the file before an edit are back byte for
// byte, and whatever the edit appended is gone from the drawing.
inline void ExpectRestored(const std::vector<VectorRecord>& before) {
  const auto all = All();
  ASSERT_GE(all.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    const auto& a = all[i];
    const auto& b = before[i];
    EXPECT_TRUE(a.Kind == b.Kind && a.X1 == b.X1 && a.Y1 == b.Y1 && a.X2 == b.X2 &&
                a.Y2 == b.Y2 && a.Link == b.Link)
        << "record " << i << " is " << Describe({a}) << " not " << Describe({b});
  }
  for (std::size_t i = before.size(); i < all.size(); ++i) {
    const bool loneArcEnd = all[i].Kind == vectors::kArc && all[i].Link != 1;
    EXPECT_TRUE(all[i].Kind < 0 || loneArcEnd) << "appended record " << i << " still drawn";
  }
}

class EditTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    vectors::gVectorsWorkFile.VectorsOpen = true;
    raster::gRasterImage.Width = 200;
    raster::gRasterImage.Height = 200;
    raster::gRasterImage.RasterOpen = true;
    raster::gWorkWindow = {0, 0, 199, 199};
  }
  void Start(const Rec* rows) {
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    vectors::gVectorsWorkFile.VectorsOpen = true;
    vectors::ResetVectorUndo();
    Put(rows);
  }
};

}  // namespace edittest
