/*
 * Checks the vector work file, a row of fixed-size records in which deleting negates a record's
 * kind and leaves it in place. The tests append records, then compare three views that must agree:
 * the record count kept in memory, the size on disk, and the entities found by a scan. The count
 * and size include deleted records, the scan does not. The work file is global, so the fixture
 * empties it before each test.
 */
#include "vectors/vectors_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/scripted_test.h"

namespace {

// Buffered writes would not show in the size that stat reports, so the stream is flushed first. A
// failed stat gives -1, which no expected size can equal.
int64_t FileBytes() {
  vectors::Flush();
  struct stat st;
  if (::stat(vectors::gVectorsWorkFile.Path.c_str(), &st) != 0) return -1;
  return int64_t(st.st_size);
}

class VectorsFileTest : public testsupport::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    ASSERT_EQ(vectors::Reset(), vectors::kOk);
    vectors::SeekEnd();
  }
  // Reads the record at `index` and deletes it as the tools do: read,
  // step back onto it, delete.
  static void DeleteAt(int32_t index) {
    // Reading moves the stream past the record, so without the seek back the deletion would not
    // land on it. Index 1, for example, starts at byte 36. A failed ASSERT here leaves this helper
    // only; the calling test runs on.
    vectors::VectorRecord r;
    ASSERT_TRUE(vectors::ReadRecordAt(index, r));
    vectors::SeekTo(int64_t(index) * vectors::kRecordBytes);
    EXPECT_EQ(vectors::DeleteRecord(r), 1);
  }
};

TEST_F(VectorsFileTest, ADeletedLineKeepsItsPlaceButIsNotCounted) {
  vectors::AppendRecord(vectors::kLine, 0, 0, 5, 5, 1);
  vectors::AppendRecord(vectors::kLine, 1, 1, 6, 6, 1);
  DeleteAt(0);
  EXPECT_EQ(vectors::gVectorsWorkFile.RecordCount, 2);
  EXPECT_EQ(FileBytes(), 2 * vectors::kRecordBytes);
  vectors::VectorRecord r;
  ASSERT_TRUE(vectors::ReadRecordAt(0, r));
  EXPECT_EQ(r.Kind, -vectors::kLine);
  EXPECT_EQ(r.X2, 5.0) << "the rest of the record is kept";
  const auto c = vectors::CountEntities(0);
  EXPECT_EQ(c.Lines, 1);
  EXPECT_EQ(c.Total, 1);
}

// Deletion is a change of sign, so a second one turns -kCircle back into kCircle and the circle is
// counted again.
TEST_F(VectorsFileTest, DeletingTwiceRestoresTheRecord) {
  vectors::AppendRecord(vectors::kCircle, 0, 0, 4, 4, 1);
  DeleteAt(0);
  DeleteAt(0);
  vectors::VectorRecord r;
  ASSERT_TRUE(vectors::ReadRecordAt(0, r));
  EXPECT_EQ(r.Kind, vectors::kCircle);
  EXPECT_EQ(vectors::CountEntities(0).Circles, 1);
}

// The ten records are 2 + 3 + 4 + 1, while the total is 3: arc, polyline and point.
TEST_F(VectorsFileTest, MultiRecordEntitiesCountOnce) {
  // An arc (two records), a polyline of three segments starting with a
  // zero-length one, a text-area outline (four records), a point.
  vectors::AppendRecord(vectors::kArc, 10, 10, 5, 0, 1);
  vectors::AppendRecord(vectors::kArc, 15, 10, 10, 5, 4);
  // The zero-length segment carries link 1, so it must still open the polyline that the two link 2
  // records continue.
  vectors::AppendRecord(vectors::kPolySegment, 0, 0, 0, 0, 1);
  vectors::AppendRecord(vectors::kPolySegment, 0, 0, 3, 0, 2);
  vectors::AppendRecord(vectors::kPolySegment, 3, 0, 3, 3, 2);
  for (int16_t link : {1, 2, 2, 2}) vectors::AppendRecord(vectors::kTextArea, 1, 1, 2, 2, link);
  vectors::AppendRecord(vectors::kPoint, 7, 7, 7, 7, 1);
  const auto c = vectors::CountEntities(0);
  EXPECT_EQ(vectors::gVectorsWorkFile.RecordCount, 10);
  EXPECT_EQ(c.Arcs, 1);
  EXPECT_EQ(c.Polylines, 1);
  EXPECT_EQ(c.TextAreas, 1);
  EXPECT_EQ(c.Points, 1);
  EXPECT_EQ(c.Total, 3) << "text areas are not entities of the drawing";
}

TEST_F(VectorsFileTest, AfterResetTheFirstRecordLandsAtOffsetZero) {
  vectors::AppendRecord(vectors::kLine, 1, 2, 3, 4, 1);
  vectors::AppendRecord(vectors::kLine, 5, 6, 7, 8, 1);
  ASSERT_EQ(vectors::Reset(), vectors::kOk);
  EXPECT_EQ(vectors::gVectorsWorkFile.RecordCount, 0);
  EXPECT_EQ(FileBytes(), 0);
  EXPECT_EQ(vectors::Tell(), 0);
  // Both values are exact in binary, so they can be compared with EXPECT_EQ after the round trip.
  vectors::AppendRecord(vectors::kPoint, 9.5, -1.25, 9.5, -1.25, 1);
  EXPECT_EQ(FileBytes(), vectors::kRecordBytes);
  vectors::VectorRecord r;
  ASSERT_TRUE(vectors::ReadRecordAt(0, r));
  EXPECT_EQ(r.Kind, vectors::kPoint);
  EXPECT_EQ(r.X1, 9.5);
  EXPECT_EQ(r.Y2, -1.25);
  EXPECT_FALSE(vectors::ReadRecordAt(1, r)) << "nothing of the old file is left";
}

// Seven records are cut to the first three, 108 bytes; the append that follows must make 144, with
// no gap and nothing overwritten.
TEST_F(VectorsFileTest, CutToNRecordsLeavesNTimes36Bytes) {
  for (int k = 0; k < 7; ++k) vectors::AppendRecord(vectors::kLine, k, 0, k + 1, 0, 1);
  vectors::CutRecords(3);
  EXPECT_EQ(vectors::gVectorsWorkFile.RecordCount, 3);
  EXPECT_EQ(FileBytes(), 3 * vectors::kRecordBytes);
  EXPECT_EQ(vectors::CountEntities(0).Lines, 3);
  vectors::AppendRecord(vectors::kPoint, 1, 1, 1, 1, 1);  // the cut left the stream at the end
  EXPECT_EQ(FileBytes(), 4 * vectors::kRecordBytes);
}

}  // namespace
