// common::RunPieces, which the thinning hands its pieces to.
#include "common/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

class Parallel : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("DRAWMILL_THREADS"); }
};

TEST_F(Parallel, EveryPieceRunsOnceWhateverTheThreads) {
  struct Case {
    const char* threads;
    int32_t pieces;
    const char* why;
  };
  constexpr Case kCases[] = {
      {"1", 50, "one thread: all on the caller"},
      {"4", 3, "fewer pieces than threads"},
      {"16", 1000, "many pieces, many threads"},
      {"16", 0, "no pieces at all"},
      {"2", 77, "a thread count lower than the last call's"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    setenv("DRAWMILL_THREADS", c.threads, 1);
    std::vector<std::atomic<int>> runs(std::size_t(c.pieces) + 1);
    common::RunPieces(c.pieces, [&](int32_t i) { runs[std::size_t(i)].fetch_add(1); });
    for (int32_t i = 0; i < c.pieces; ++i) EXPECT_EQ(runs[std::size_t(i)].load(), 1) << i;
    EXPECT_EQ(runs[std::size_t(c.pieces)].load(), 0);
  }
}

// Back-to-back jobs reuse the waiting helpers: none may run a piece of an
// earlier job again or miss one of the next.
TEST_F(Parallel, ManyJobsInARowEachRunCompletely) {
  setenv("DRAWMILL_THREADS", "8", 1);
  std::atomic<int64_t> sum{0};
  for (int job = 0; job < 300; ++job)
    common::RunPieces(1 + job % 23, [&](int32_t i) { sum.fetch_add(int64_t(job) * 100 + i); });
  int64_t want = 0;
  for (int job = 0; job < 300; ++job)
    for (int i = 0; i < 1 + job % 23; ++i) want += int64_t(job) * 100 + i;
  EXPECT_EQ(sum.load(), want);
}

// A piece that hands out pieces of its own gets them run on its thread
// instead of waiting for the helpers it is occupying.
TEST_F(Parallel, APieceCallingRunPiecesDoesNotWaitForever) {
  setenv("DRAWMILL_THREADS", "4", 1);
  std::atomic<int> inner{0};
  common::RunPieces(8, [&](int32_t) {
    common::RunPieces(5, [&](int32_t) { inner.fetch_add(1); });
  });
  EXPECT_EQ(inner.load(), 40);
}

TEST_F(Parallel, ThreadCountFromTheEnvironmentOnlyWhenItIsAPlainNumberInRange) {
  struct Case {
    const char* value;
    bool taken;
    const char* why;
  };
  constexpr Case kCases[] = {
      {"3", true, "a number"},        {"256", true, "the largest"},
      {"0", false, "zero"},           {"257", false, "too many"},
      {"4x", false, "trailing text"}, {"", false, "empty"},
      {"-2", false, "negative"},
  };
  unsetenv("DRAWMILL_THREADS");
  const int32_t own = common::WorkerThreads();
  EXPECT_GE(own, 1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    setenv("DRAWMILL_THREADS", c.value, 1);
    EXPECT_EQ(common::WorkerThreads(), c.taken ? std::atoi(c.value) : own);
  }
}

}  // namespace
