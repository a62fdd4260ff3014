// training.h: training a classifier network by error back-propagation on
// a training set of 12 x 16 character images ("Ctrl+Shift+T", command 251,
// and `drawmill-cli train`).
//
// The training set is 67 ".CSV" files in one folder, one file per output
// neuron in the order of `kTrainingFiles`; the network is a text net file
// whose output neurons are listed in that same order (a sample of file k
// must make output k answer; a file past the network's `OutputCount`
// trains every output towards 0). Nothing here touches the recognition
// networks of networks.h.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ocr/networks.h"

namespace ocr {

inline constexpr int kTrainingFileCount = 67;
inline constexpr int32_t kMaxSamples = 10239;
inline constexpr int32_t kMaxTrainingSteps = 3000000;
inline constexpr float kLearningRate = 0.5f;
inline constexpr int kTrainCommand = 251;

// The training files in class order: upper-case letters, lower-case
// letters, digits, then "(", ")", "+", "\" and "/".
extern const std::array<const char*, kTrainingFileCount> kTrainingFiles;
// The character each class stands for in the standard order above.
uint8_t TrainingClassChar(int classNumber);  // 1..67

struct TrainingSample {
  std::array<float, kInputCount> Inputs{};
  int32_t ClassNumber = 0;  // 1..67
};

// Reads the 67 files of `folder`. Returns the number of samples, or 0 after
// "File(%d) - %s has not been opened" or "Too many iNumEntries" (titled
// "Net CSV File Error"). Each file: two tokens skipped, then samples of
// 192 tokens, each read as the integer at its start; a sample whose values
// add up to 4 or less is dropped.
int32_t LoadTrainingSet(const std::string& folder, std::vector<TrainingSample>& samples);

struct TrainOptions {
  std::string NetPath = "train.net";  // text net file, read and written back
  std::string Folder = "ocr csvs";    // the 67 training files
  int32_t MaxSteps = kMaxTrainingSteps;
  uint32_t Seed = 0;                  // 0: seeded from the clock
  int32_t StatusEvery = 1000;         // steps between "%d - %d" status lines
};

struct TrainResult {
  int32_t Steps = 0;   // steps run
  int32_t Correct = 0; // hits among the last 100 steps
  std::string Report;  // "%4d correct in %02d:%02d:%02d"
};

// Result codes of `TrainNetwork`.
inline constexpr int kTrainOk = 0, kTrainNoNet = -1, kTrainNoSamples = -2, kTrainNotWritten = -3;

// Trains the network of `o.NetPath` on the samples of `o.Folder` until
// Escape or `o.MaxSteps`, writes it back and shows the report on the
// StatusLine and in a box titled "Net Performance Data". Each step draws a
// random sample, runs it forward and moves every weight and threshold
// against the gradient of the squared error, with learning rate 0.5.
[[nodiscard]] int TrainNetwork(const TrainOptions& o, TrainResult* result = nullptr);

// One training step on `net` for `s` (forward pass, back-propagation);
// returns true when the winning output was the sample's class.
bool TrainStep(CharNet& net, const TrainingSample& s);

// Command 251: `TrainNetwork` with the settings' `TrainNetPath` and
// `TrainingFolder`, up to three million steps, seeded from the clock.
void TrainCommand();

// A network with `hidden` hidden neurons (192 weights each) and one output
// per character of `outputChars`, weights and thresholds drawn uniformly
// from -0.3..0.3 with `seed` (the same seed gives the same network).
CharNet InitialNetwork(int hidden, const std::string& outputChars, uint32_t seed);

}  // namespace ocr
