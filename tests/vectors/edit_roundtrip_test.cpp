// edit_roundtrip_test.cpp: every kind of vector edit reaches the DXF, and
// the drawing survives a save, an open and a second save unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "edit_support.h"
#include "ocr/text_tables.h"
#include "support/scripted_test.h"
#include "vectors/dxf_reader.h"
#include "vectors/dxf_writer.h"
#include "vectors/grab_tools.h"
#include "vectors/vector_tools.h"

namespace {

using edittest::Rec;
using vectors::VectorRecord;
constexpr int16_t L = vectors::kLine, C = vectors::kCircle, A = vectors::kArc,
                  P = vectors::kPolySegment;

struct RoundTripCase {
  const char* why;
  std::function<void()> edit;
};

// The drawing as the DXF gives it back: kind and coordinates to a
// thousandth of a pixel (the writer's precision). The links of arcs and
// polylines are left out, and so are zero-length polyline segments: the
// reader starts every polyline with one, and writes 2 into every arc's
// second record whatever made the arc.
std::vector<std::string> Shape() {
  std::vector<std::string> out;
  for (const auto& r : edittest::Drawing()) {
    if (r.Kind == P && r.X1 == r.X2 && r.Y1 == r.Y2) continue;
    char b[160];
    std::snprintf(b, sizeof b, "%d %.3f %.3f %.3f %.3f %d", r.Kind, r.X1, r.Y1, r.X2, r.Y2,
                  r.Kind == A || r.Kind == P ? 0 : r.Link);
    out.push_back(b);
  }
  std::sort(out.begin(), out.end());
  return out;
}

class EditRoundTrip : public edittest::EditTest {};

TEST_F(EditRoundTrip, EveryEditSurvivesSaveOpenAndSave) {
  const Rec base[] = {{L, 10, 10, 50, 50, 1},  {L, 50, 50, 90, 10, 1},
                      {C, 100, 100, 140, 140, 1}, {A, 50, 150, 20, 0, 1},
                      {A, 70, 150, 30, 150, 3},   {P, 150, 20, 180, 20, 1},
                      {P, 180, 20, 180, 60, 2},   edittest::kNone};
  const RoundTripCase cases[] = {
      {"a drawn line", [] { (void)vectors::DrawRelease(267, {5, 180}, {60, 190}); }},
      {"a drawn circle", [] { (void)vectors::DrawRelease(270, {20, 100}, {60, 100}); }},
      {"a drawn rectangle", [] { (void)vectors::DrawRelease(269, {120, 160}, {190, 190}); }},
      {"a drawn arc",
       [] {
         (void)vectors::DrawRelease(271, {150, 100}, {170, 80});
         (void)vectors::DrawRelease(271, {0, 0}, {190, 100});
       }},
      {"a deleted line", [] { (void)vectors::PickDelete({30, 30}, 1); }},
      {"a deleted polyline", [] { (void)vectors::PickDelete({180, 40}, 1); }},
      {"a moved shared end", [] { (void)vectors::MoveGrabPoint({50, 50}, {60, 80}, false, 1, true); }},
      {"a resized circle", [] { (void)vectors::MoveGrabPoint({120, 100}, {120, 90}, false, 1, true); }},
      {"a split line", [] { (void)vectors::PickModify(vectors::kSplitTool, {30, 30}, 1); }},
      {"joined lines", [] { (void)vectors::JoinAt({50, 50}, 1); }},
      {"a line made a curve", [] { (void)vectors::PickModify(vectors::kLineToCurveTool, {70, 31}, 1); }},
      {"an arc made a line", [] { (void)vectors::PickModify(vectors::kCurveToLineTool, {50, 130}, 1); }},
      {"an undone split",
       [] {
         (void)vectors::PickModify(vectors::kSplitTool, {30, 30}, 1);
         edittest::Undo();
       }},
  };
  const std::string dir = testsupport::ScratchDir();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Start(base);
    const auto unedited = Shape();
    c.edit();
    const auto edited = Shape();
    if (std::string(c.why) != "an undone split") EXPECT_NE(edited, unedited);
    else EXPECT_EQ(edited, unedited);
    const std::string first = dir + "/first" + std::to_string(++n) + ".dxf";
    const std::string second = dir + "/second" + std::to_string(n) + ".dxf";
    ASSERT_EQ(vectors::SaveVectorFile(first), vectors::kDxfOk);
    ASSERT_EQ(vectors::OpenVectorFile(first), vectors::kReadOk);
    EXPECT_EQ(Shape(), edited);
    ASSERT_EQ(vectors::SaveVectorFile(second), vectors::kDxfOk);
    ASSERT_EQ(vectors::OpenVectorFile(second), vectors::kReadOk);
    EXPECT_EQ(Shape(), edited);
    EXPECT_EQ(testsupport::AuditDxf(first), 0);
  }
}

}  // namespace
