/*
 * Checks the loading of training samples from one file per class and the training of a character
 * network on them. WriteSet creates the full set of files with bodies built by Sample, and
 * LoadTrainingSet turns them into numbered samples. TrainNetwork reads a network file, learns from
 * the set in its folder and writes the network back to the same path. Both files and network must
 * therefore exist before a training run, and the outcome is checked through return codes, messages
 * and the saved file.
 */
#include "ocr/training.h"

#include <gtest/gtest.h>

#include <map>

#include "ocr/networks.h"
#include "ocr_test_support.h"

namespace {

// A sample as 192 tokens with `black` ones first, in the comma style of
// spreadsheet exports.
std::string Sample(int black, int offset = 0) {
  // The tokens form 16 rows of 12, so offset 0 with 12 black cells fills the first row and offset
  // 180 the last. A run reaching past 192 is cut off there.
  std::string s;
  for (int i = 0; i < 192; ++i) {
    s += ((i >= offset && i < offset + black) ? "1," : "0,");
    s += (i % 12 == 11) ? "\n" : " ";
  }
  return s;
}

class TrainingTest : public testsupport::ScriptedTest {
 protected:
  std::string dir = testsupport::ScratchDir();
  // Writes the 67 files; classes not in `bodies` hold just the two header tokens.
  void WriteSet(const std::map<int, std::string>& bodies) {
    for (int k = 1; k <= ocr::kTrainingFileCount; ++k) {
      // Class numbers start at 1 while the file array starts at 0, hence the k - 1 below. All
      // files are written even for unused classes, because a single missing one stops the load.
      auto it = bodies.find(k);
      testsupport::WriteFileBytes(dir + "/" + ocr::kTrainingFiles[std::size_t(k - 1)],
                                  "head er\n" + (it == bodies.end() ? "" : it->second));
    }
  }
};

TEST_F(TrainingTest, FilesAreTheClassesInOrder) {
  EXPECT_STREQ(ocr::kTrainingFiles[0], "a.CSV");
  EXPECT_STREQ(ocr::kTrainingFiles[13], "N.CSV");
  EXPECT_STREQ(ocr::kTrainingFiles[26], "la.CSV");
  EXPECT_STREQ(ocr::kTrainingFiles[39], "lN.CSV");
  EXPECT_STREQ(ocr::kTrainingFiles[52], "0.CSV");
  EXPECT_STREQ(ocr::kTrainingFiles[66], "s_for_~1.CSV");
  EXPECT_EQ(ocr::TrainingClassChar(1), 'A');
  EXPECT_EQ(ocr::TrainingClassChar(27), 'a');
  // Classes 1 to 26 are capitals, 27 to 52 small letters and 53 to 62 digits, so 9 is class 62 and
  // its file index would be 61.
  EXPECT_EQ(ocr::TrainingClassChar(62), '9');
  EXPECT_EQ(ocr::TrainingClassChar(66), '\\');
  EXPECT_EQ(ocr::TrainingClassChar(67), '/');
}

TEST_F(TrainingTest, LoaderKeepsOnlyCompleteSamplesWithMoreThanFourBlackCells) {
  WriteSet({{1, Sample(0) + Sample(4) + Sample(5)},  // white and four cells are dropped
            {30, Sample(9, 100) + "1 1 1"},          // an incomplete tail is no sample
            {67, Sample(6)}});
  std::vector<ocr::TrainingSample> samples;
  ASSERT_EQ(ocr::LoadTrainingSet(dir, samples), 3);
  EXPECT_EQ(samples[0].ClassNumber, 1);
  EXPECT_EQ(samples[1].ClassNumber, 30);
  // The black run starts at 100, so cells 99 and 100 together show that no input has shifted.
  EXPECT_EQ(samples[1].Inputs[100], 1.0f) << "\"1,\" reads as 1";
  EXPECT_EQ(samples[1].Inputs[99], 0.0f);
  EXPECT_EQ(samples[2].ClassNumber, 67);
  EXPECT_TRUE(testsupport::Messages().empty());
}

TEST_F(TrainingTest, MissingFileAndTooManySamplesStopTheLoad) {
  WriteSet({});
  // Removed after WriteSet, so this is the one file absent. The loader names it by class number,
  // 65, and not by its array index.
  std::remove((dir + "/s_plus.CSV").c_str());
  std::vector<ocr::TrainingSample> samples;
  EXPECT_EQ(ocr::LoadTrainingSet(dir, samples), 0);
  ASSERT_EQ(testsupport::Messages().size(), 1u);
  EXPECT_EQ(testsupport::Messages()[0],
            "Net CSV File Error|File(65) - " + dir + "/s_plus.CSV has not been opened");

  // Drops the message from the missing file so that the count below covers this load alone.
  platform::script::ClearTranscript();
  std::string many;
  for (int i = 0; i < 5120; ++i) many += Sample(5);
  WriteSet({{1, many}, {2, many}});
  EXPECT_EQ(ocr::LoadTrainingSet(dir, samples), 0) << "10240 samples are one too many";
  ASSERT_EQ(testsupport::Messages().size(), 1u);
  EXPECT_EQ(testsupport::Messages()[0], "Net CSV File Error|Too many iNumEntries");
  // All samples here have the same length, so cutting that many characters removes exactly one:
  // 5120 + 5119 = 10239.
  WriteSet({{1, many}, {2, many.substr(0, many.size() - Sample(5).size())}});
  EXPECT_EQ(ocr::LoadTrainingSet(dir, samples), 10239) << "exactly the limit loads";
}

TEST_F(TrainingTest, StepMovesTheThresholdAgainstTheError) {
  // The hidden neuron is switched off (output ~0), so only the output
  // threshold can change the answer within a step.
  ocr::CharNet net = ocr::InitialNetwork(1, "A", 7);
  net.Hidden[0].Threshold = 60;
  ocr::TrainingSample s;
  s.Inputs[0] = 1;
  s.ClassNumber = 1;
  for (float target : {1.0f, 0.0f}) {
    SCOPED_TRACE(target);
    s.ClassNumber = target == 1.0f ? 1 : 2;  // class 2 is past the one output: target 0
    // Two steps are needed: the answer after the first is the reference, and the answer after the
    // second shows what the adjustment did. The same network is used for both targets, so the
    // threshold must be able to move either way.
    ocr::TrainStep(net, s);
    const float before = net.Outputs[0].Output;
    ocr::TrainStep(net, s);
    const float after = net.Outputs[0].Output;
    EXPECT_LT(std::abs(target - after), std::abs(target - before));
  }
}

TEST_F(TrainingTest, SmallSetIsLearnt) {
  std::string a, b;
  // The two patterns share no black cell, inputs 0 to 11 against 180 to 191, which makes them easy
  // to separate with a small network.
  for (int i = 0; i < 5; ++i) {
    a += Sample(12, 0);    // the top row
    b += Sample(12, 180);  // the bottom row
  }
  WriteSet({{1, a}, {2, b}});
  ASSERT_EQ(ocr::WriteNetText(dir + "/train.net", ocr::InitialNetwork(4, "AB", 3)), 1);
  ocr::TrainOptions o;
  o.NetPath = dir + "/train.net";
  o.Folder = dir;
  o.MaxSteps = 2000;
  o.Seed = 11;
  ocr::TrainResult r;
  ASSERT_EQ(ocr::TrainNetwork(o, &r), ocr::kTrainOk);
  EXPECT_EQ(r.Steps, 2000);
  EXPECT_EQ(r.Correct, 100);
  ocr::CharNet trained;
  // Reads the network back from disk, so the check covers the saved file and not just the result
  // structure.
  ASSERT_EQ(ocr::ReadNetText(o.NetPath, trained), 1);
  std::vector<ocr::TrainingSample> samples;
  ASSERT_EQ(ocr::LoadTrainingSet(dir, samples), 10);
  for (const auto& s : samples) {
    for (int i = 0; i < 192; ++i) trained.Inputs[std::size_t(i)] = s.Inputs[std::size_t(i)];
    // Index counts from 1, and the outputs "AB" are in class order, so it can be compared directly
    // with ClassNumber.
    EXPECT_EQ(ocr::EvaluateNet(trained).Index, s.ClassNumber);
  }
}

TEST_F(TrainingTest, ReportCountsTheLastHundredSteps) {
  WriteSet({{1, Sample(8)}});
  ASSERT_EQ(ocr::WriteNetText(dir + "/train.net", ocr::InitialNetwork(2, "A", 5)), 1);
  ocr::TrainOptions o;
  o.NetPath = dir + "/train.net";
  o.Folder = dir;
  // The 250 steps are more than the window of 100, so a count over the entire run could exceed the
  // 100 expected.
  o.MaxSteps = 250;
  o.Seed = 1;
  ASSERT_EQ(ocr::TrainNetwork(o), ocr::kTrainOk);
  const auto m = testsupport::Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0], "Net Performance Data| 100 correct in 00:00:00");
}

TEST_F(TrainingTest, EscapeInTheFirstStepStillWritesTheNetwork) {
  WriteSet({{1, Sample(8)}});
  const auto start = ocr::InitialNetwork(2, "A", 5);
  ASSERT_EQ(ocr::WriteNetText(dir + "/train.net", start), 1);
  const std::string before = testsupport::ReadFileBytes(dir + "/train.net");
  ocr::TrainOptions o;
  o.NetPath = dir + "/train.net";
  o.Folder = dir;
  o.Seed = 1;
  // Pressed before training starts and with MaxSteps left at its default, so the run ends through
  // the key. The key takes effect after a step is done, which is why Steps is 1 and not 0.
  platform::script::PressEscape();
  ocr::TrainResult r;
  ASSERT_EQ(ocr::TrainNetwork(o, &r), ocr::kTrainOk);
  EXPECT_EQ(r.Steps, 1);
  EXPECT_NE(testsupport::ReadFileBytes(dir + "/train.net"), before) << "one step was learnt";
}

TEST_F(TrainingTest, MissingNetStopsBeforeReadingTheSet) {
  ocr::TrainOptions o;
  o.NetPath = dir + "/none.net";
  o.Folder = dir;
  EXPECT_EQ(ocr::TrainNetwork(o), ocr::kTrainNoNet);
  // WriteSet is not called here, so the single message, about the network file, shows that the run
  // ended before looking for samples.
  ASSERT_EQ(testsupport::Messages().size(), 1u);
  EXPECT_EQ(testsupport::Messages()[0], "Net File Error|" + dir + "/none.net has not been opened");
}

}  // namespace
