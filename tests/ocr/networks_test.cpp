/*
 * Checks how character networks are evaluated, how their votes are combined, and how their files
 * are read, written and refused. Most tests build small networks with preset scores, so the
 * expected winner is known without training. Slots 0 and 1 of the global network table hold the
 * standard pair and slot 2 the user network; the OCR settings say which set is chosen, which is
 * loaded and where the files are. Tests either fill the slots and set the loaded flag by hand, or
 * give paths and let LoadNetworks do it. Output characters are indexed from 1, but the neurons
 * from 0.
 */
#include "ocr/networks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "ocr/ocr_settings.h"
#include "ocr_test_support.h"
#include "support/scripted_test.h"

namespace {

using ocrtest::FixedNet;

class NetworksTest : public testsupport::ScriptedTest {
 protected:
  std::string dir = testsupport::ScratchDir();
};

TEST_F(NetworksTest, WinnerIsTheFirstStrictlyLargestOutput) {
  auto n = FixedNet("ABC", {0.3f, 0.7f, 0.7f});
  auto w = ocr::EvaluateNet(n);
  // The index counts from 1, so 2 is the B. C has the same 0.7 but comes later.
  EXPECT_EQ(w.Index, 2) << "an equal later output does not replace the best";
  EXPECT_NEAR(w.Score, 0.7f, 1e-5);
}

struct VoteCase {
  const char* why;
  float score1, score2;
  uint8_t code, cls;
};
// The networks answer with characters of different classes, so code and class together show which
// one won. The tie has a row of its own because it is settled by position, not by score.
constexpr VoteCase kVoteCases[] = {
    {"first network higher", 0.9f, 0.5f, 'A', 1},
    {"second network higher", 0.4f, 0.8f, '7', 3},
    {"equal scores go to the second network", 0.6f, 0.6f, '7', 3},
};

TEST_F(NetworksTest, StandardNetworksVoteAndTiesGoToTheSecond) {
  for (const auto& c : kVoteCases) {
    SCOPED_TRACE(c.why);
    ocr::gNetworks[0] = FixedNet("A", {c.score1});
    ocr::gNetworks[1] = FixedNet("7", {c.score2});
    ocr::gOcrSettings.StandardNetsLoaded = 1;
    ocr::CharImage img{};
    auto r = ocr::ClassifyChar(img);
    EXPECT_EQ(r.Code, c.code);
    EXPECT_EQ(r.Class, c.cls);
  }
}

TEST_F(NetworksTest, ClassesFollowTheCode) {
  // Takes both ends of the letter and digit ranges: 1 is upper case, 2 lower case, 3 digits, 4
  // brackets, plus and the slashes. Class 5 takes other characters, such as '-' and '#'.
  constexpr struct {
    uint8_t code, cls;
  } kClasses[] = {{'A', 1}, {'Z', 1}, {'a', 2}, {'z', 2}, {'0', 3}, {'9', 3}, {'(', 4},
                  {')', 4}, {'+', 4}, {'\\', 4}, {'/', 4}, {'-', 5}, {'#', 5}};
  for (const auto& c : kClasses) EXPECT_EQ(ocr::ClassOfCode(c.code), c.cls) << char(c.code);
}

TEST_F(NetworksTest, LowerCaseResultSetsTheFlagAndUserResultLeavesTheChoiceAlone) {
  ocr::gNetworks[0] = FixedNet("a", {0.9f});
  ocr::gNetworks[1] = FixedNet("b", {0.1f});
  ocr::gOcrSettings.StandardNetsLoaded = 1;
  ocr::CharImage img{};
  EXPECT_EQ(ocr::ClassifyChar(img).Code, 'a');
  EXPECT_EQ(ocr::gLowerCaseFound, 1);

  // Switches from the standard pair to the user network in slot 2, whose loaded flag must be set
  // as well because nothing is read from disk here.
  ocr::gOcrSettings.StandardCharSet = 0;
  ocr::gOcrSettings.UserCharSet = 1;
  ocr::gOcrSettings.UserNetLoaded = 1;
  ocr::gNetworks[2] = FixedNet("%", {0.805f});
  auto r = ocr::ClassifyChar(img);
  EXPECT_EQ(r.Code, '%');
  EXPECT_EQ(r.Class, 5);
  // Confidence is in whole percent: a score of 0.805 is reported as 80.
  EXPECT_EQ(r.Confidence, 80);
  EXPECT_EQ(ocr::gOcrSettings.UserCharSet, 1);
  EXPECT_EQ(ocr::gOcrSettings.StandardCharSet, 0) << "a class-5 result never changes the choice";
}

TEST_F(NetworksTest, UnloadedNetworksGiveAnUnreadCharacter) {
  ocr::CharImage img{};
  auto r = ocr::ClassifyChar(img);
  EXPECT_EQ(r.Code, '?');
  EXPECT_EQ(r.Confidence, 0);
}

TEST_F(NetworksTest, BinaryAndTextFilesRoundTrip) {
  auto n = FixedNet("Az", {0.25f, 0.75f});
  n.Hidden[0].Weights.assign(192, 0.0f);
  // Steps of a seventh have no exact binary or short decimal form, so the text form really has to
  // round. The values run from -3.1 to about 24.2 and cover both signs.
  for (int i = 0; i < 192; ++i) n.Hidden[0].Weights[std::size_t(i)] = float(i) / 7.0f - 3.1f;
  // A value this small needs an exponent in the text form; a fixed number of decimals could turn
  // it into 0.
  n.Hidden[0].Threshold = 1.0e-7f;
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    const std::string path = dir + (binary ? "/n.net" : "/n.txt");
    ASSERT_EQ(binary ? ocr::WriteNetBinary(path, n) : ocr::WriteNetText(path, n), 1);
    ocr::CharNet back;
    ASSERT_EQ(binary ? ocr::ReadNetBinary(path, back) : ocr::ReadNetText(path, back), 1);
    EXPECT_EQ(back.InputCount, 192);
    EXPECT_EQ(back.HiddenCount, 1);
    EXPECT_EQ(back.OutputCount, 2);
    EXPECT_EQ(back.OutputChars[1], 'A');
    EXPECT_EQ(back.OutputChars[2], 'z');
    ASSERT_EQ(back.Hidden[0].Weights.size(), 192u);
    // The binary form is exact; "%.7g" keeps seven significant digits.
    const float tolerance = binary ? 0.0f : 1e-6f;
    for (int i = 0; i < 192; ++i) {
      const float w = n.Hidden[0].Weights[std::size_t(i)];
      // The tolerance scales with the weight, because seven significant digits bound the relative
      // error, not the absolute one. For the binary form it is 0, which demands the same value.
      EXPECT_NEAR(back.Hidden[0].Weights[std::size_t(i)], w, std::abs(w) * tolerance) << i;
    }
    EXPECT_NEAR(back.Hidden[0].Threshold, n.Hidden[0].Threshold, 1e-7f * tolerance);
    EXPECT_NEAR(back.Outputs[1].Threshold, n.Outputs[1].Threshold,
                std::abs(n.Outputs[1].Threshold) * tolerance);
  }
  const std::string bytes = testsupport::ReadFileBytes(dir + "/n.net");
  // Three 2-byte counts make 6 and two characters 2. The hidden neuron takes a 2-byte weight
  // count, 192 floats and a threshold, 774 bytes, and the two outputs take 10 each, so the file
  // has 802 bytes.
  EXPECT_EQ(bytes.size(), 6u + 2u + (2 + 192 * 4 + 4) + 2 * (2 + 4 + 4)) << "no header, no padding";
  // C0 00 is 192, the number of inputs. The length is given because the string holds zero bytes.
  EXPECT_EQ(bytes.substr(0, 6), std::string("\xC0\0\1\0\2\0", 6)) << "little-endian counts";
}

TEST_F(NetworksTest, TextFileCharacterLinesAreCodes) {
  // In order: 192 inputs, 1 hidden neuron, 2 outputs and their codes 65 and 97. Each neuron then
  // gives its weight count, its weights and its threshold: the hidden one has no weights and 0.5,
  // the first output the weight 2 and 0, the second the bad token and 0.25.
  testsupport::WriteFileBytes(dir + "/t.net",
                              "192\n1\n2\n65\n97\n0\n0.5\n1\n2\n0\n1\nnot-a-number\n0.25\n");
  ocr::CharNet n;
  ASSERT_EQ(ocr::ReadNetText(dir + "/t.net", n), 1);
  EXPECT_EQ(n.OutputChars[1], 'A');
  EXPECT_EQ(n.OutputChars[2], 'a');
  EXPECT_EQ(n.Hidden[0].Threshold, 0.5f);
  EXPECT_EQ(n.Outputs[0].Weights[0], 2.0f);
  EXPECT_EQ(n.Outputs[1].Weights[0], 0.0f) << "a token that is no number reads 0";
  EXPECT_EQ(n.Outputs[1].Threshold, 0.25f);
}

struct BadFileCase {
  const char* why;
  const char* text;
};
// The first four rows break a count: hidden neurons, outputs, or more weights than the 192 inputs.
// In the fifth the output neuron claims 2 weights although there is one hidden neuron to feed it.
// The sixth promises 2 weights and ends after one.
constexpr BadFileCase kBadFiles[] = {
    {"no hidden neuron", "192\n0\n1\n65\n"},
    {"101 hidden neurons", "192\n101\n1\n65\n"},
    {"100 outputs", "192\n1\n100\n"},
    {"193 weights", "192\n1\n1\n65\n193\n"},
    {"output weights beyond the hidden count", "192\n1\n1\n65\n0\n0\n2\n1\n1\n0\n"},
    {"ends before its counts are met", "192\n1\n1\n65\n2\n0.1\n"},
    {"a weight that is not finite", "192\n1\n1\n65\n1\ninf\n0\n1\n1\n0\n"},
    {"a NaN threshold", "192\n1\n1\n65\n0\nnan\n1\n1\n0\n"},
};

TEST_F(NetworksTest, BadFilesAreRefusedAndTheLoadedNetworkStays) {
  const auto good = FixedNet("Q", {0.5f});
  for (const auto& c : kBadFiles) {
    SCOPED_TRACE(c.why);
    // Cleared for each case, so the single message expected below is the one this file caused.
    platform::script::ClearTranscript();
    const std::string path = dir + "/bad.net";
    testsupport::WriteFileBytes(path, c.text);
    // Starts as a working network, so a reader that stored values before finding the error would
    // be caught by the checks on n.
    ocr::CharNet n = good;
    EXPECT_EQ(ocr::ReadNetText(path, n), 0);
    EXPECT_EQ(n.OutputChars[1], 'Q');
    EXPECT_EQ(n.HiddenCount, 1);
    ASSERT_EQ(testsupport::Messages().size(), 1u);
    EXPECT_EQ(testsupport::Messages()[0], "Net File Error|" + path + " has not been opened");
  }
  // A binary file cut short.
  const std::string path = dir + "/short.net";
  ASSERT_EQ(ocr::WriteNetBinary(path, good), 1);
  std::string bytes = testsupport::ReadFileBytes(path);
  // One byte short means that everything but the end of the last threshold can be read, the latest
  // point at which a read can fail.
  testsupport::WriteFileBytes(path, bytes.substr(0, bytes.size() - 1));
  ocr::CharNet n = good;
  // The file holds Q, so W tells an untouched network from one the failed read has partly filled.
  n.OutputChars[1] = 'W';
  EXPECT_EQ(ocr::ReadNetBinary(path, n), 0);
  EXPECT_EQ(n.OutputChars[1], 'W');
}

// A net path from a hostile defaults file: a pipe must not block the
// program and a device must not fill its memory; both are refused at once
// with the usual message, in either form, and the loaded network stays.
TEST_F(NetworksTest, PipesDevicesAndFoldersAreRefusedAtOnce) {
  const std::string fifo = dir + "/net.fifo";
  // Opening a pipe for reading normally waits for a writer, and none comes here, so a reader
  // without a check would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* why;
    std::string path;
  } cases[] = {{"a pipe nobody writes to", fifo}, {"an endless device", "/dev/zero"},
               {"a folder", dir}};
  const auto good = FixedNet("Q", {0.5f});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    for (bool binary : {false, true}) {
      platform::script::ClearTranscript();
      ocr::CharNet n = good;
      EXPECT_EQ(binary ? ocr::ReadNetBinary(c.path, n) : ocr::ReadNetText(c.path, n), 0);
      EXPECT_EQ(n.OutputChars[1], 'Q');
      ASSERT_EQ(testsupport::Messages().size(), 1u);
      EXPECT_EQ(testsupport::Messages()[0], "Net File Error|" + c.path + " has not been opened");
    }
  }
}

TEST_F(NetworksTest, MissingUserNetSwitchesTheUserSetOff) {
  auto& s = ocr::gOcrSettings;
  s.StandardCharSet = 0;
  s.UserCharSet = 1;
  s.NetPaths[2] = dir + "/missing.net";
  // The user set was the only one chosen, so nothing usable is left and the result is -1. Two
  // messages follow: the reader's about the file, then the loader's about having no network.
  EXPECT_EQ(ocr::LoadNetworks(), -1);
  EXPECT_EQ(s.UserCharSet, 0);
  EXPECT_EQ(s.UserNetLoaded, 0);
  const auto m = testsupport::Messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], "Net File Error|" + dir + "/missing.net has not been opened");
  EXPECT_EQ(m[1], "OCR Net File Error|No OCR Net File Loaded");
}

TEST_F(NetworksTest, StandardSetLoadsBothFilesAndMissingOnesAreTriedAgain) {
  auto& s = ocr::gOcrSettings;
  s.NetPaths[0] = dir + "/one.net";
  s.NetPaths[1] = dir + "/two.net";
  ASSERT_EQ(ocr::WriteNetBinary(s.NetPaths[0], FixedNet("A", {0.5f})), 1);
  // The first file loads and the second is missing, which gives one message. The loaded flag stays
  // 0, and that lets the next call try again once two.net exists.
  EXPECT_EQ(ocr::LoadNetworks(), 0) << "the standard set stays chosen";
  EXPECT_EQ(s.StandardNetsLoaded, 0);
  ASSERT_EQ(testsupport::Messages().size(), 1u) << "both files are tried";
  ASSERT_EQ(ocr::WriteNetBinary(s.NetPaths[1], FixedNet("B", {0.5f})), 1);
  EXPECT_EQ(ocr::LoadNetworks(), 0);
  EXPECT_EQ(s.StandardNetsLoaded, 1);
  EXPECT_EQ(ocr::gNetworks[1].OutputChars[1], 'B');
}

TEST_F(NetworksTest, ShippedNetworksLoadFromTheDataFolder) {
  EXPECT_EQ(ocr::LoadNetworks(), 0);
  EXPECT_EQ(ocr::gOcrSettings.StandardNetsLoaded, 1) << "StandPt1.net and StandPt2.net ship";
  // The standard set stays chosen, so the second call runs with both sets on.
  ocr::gOcrSettings.UserCharSet = 1;
  EXPECT_EQ(ocr::LoadNetworks(), 0);
  EXPECT_EQ(ocr::gOcrSettings.UserNetLoaded, 1) << "User.net ships";
  EXPECT_TRUE(testsupport::Messages().empty());
}

TEST_F(NetworksTest, MaintenanceCommandsTurnTextFilesIntoBinaryInPlace) {
  auto& s = ocr::gOcrSettings;
  for (int i = 0; i < 3; ++i) {
    s.NetPaths[std::size_t(i)] = dir + "/m" + std::to_string(i) + ".net";
    // The slots get K, L and M, so a network saved under another slot's path would show.
    ASSERT_EQ(ocr::WriteNetText(s.NetPaths[std::size_t(i)], FixedNet(std::string(1, char('K' + i)), {0.5f})), 1);
  }
  // Loading has to come first: the save writes what the slots hold over the same paths, in binary
  // form.
  ocr::LoadNetworksTextCommand();
  ocr::SaveNetworksBinaryCommand();
  EXPECT_EQ(s.StandardNetsLoaded, 0) << "the loaded flags are not changed";
  ocr::CharNet n;
  // The path held text before, so a successful binary read shows that the file was replaced in
  // place.
  ASSERT_EQ(ocr::ReadNetBinary(s.NetPaths[2], n), 1);
  EXPECT_EQ(n.OutputChars[1], 'M');
}

}  // namespace
