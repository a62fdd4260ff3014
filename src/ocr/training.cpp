// training.cpp: see training.h.
#include "ocr/training.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

#include "common/text.h"
#include "ocr/ocr_settings.h"
#include "platform/platform.h"

namespace ocr {

// ORDER TRAINING CLASSES. The upper-case letters' files are named with
// lower-case letters up to "m" and upper-case ones from "N", as written.
const std::array<const char*, kTrainingFileCount> kTrainingFiles = {
    "a.CSV",      "b.CSV",      "c.CSV",    "d.CSV",        "e.CSV",        "f.CSV",  "g.CSV",
    "h.CSV",      "i.CSV",      "j.CSV",    "k.CSV",        "l.CSV",        "m.CSV",  "N.CSV",
    "O.CSV",      "P.CSV",      "Q.CSV",    "R.CSV",        "S.CSV",        "T.CSV",  "U.CSV",
    "V.CSV",      "W.CSV",      "X.CSV",    "Y.CSV",        "Z.CSV",        "la.CSV", "lb.CSV",
    "lc.CSV",     "ld.CSV",     "le.CSV",   "lf.CSV",       "lg.CSV",       "lh.CSV", "li.CSV",
    "lj.CSV",     "lk.CSV",     "ll.CSV",   "lm.CSV",       "lN.CSV",       "lO.CSV", "lP.CSV",
    "lQ.CSV",     "lR.CSV",     "lS.CSV",   "lT.CSV",       "lU.CSV",       "lV.CSV", "lW.CSV",
    "lX.CSV",     "lY.CSV",     "lZ.CSV",   "0.CSV",        "1.CSV",        "2.CSV",  "3.CSV",
    "4.CSV",      "5.CSV",      "6.CSV",    "7.CSV",        "8.CSV",        "9.CSV",  "s_(.CSV",
    "s_).CSV",    "s_plus.CSV", "s_back~1.CSV", "s_for_~1.CSV"};

// The four ranges must stay in the order of `kTrainingFiles`: k = 28 gives 'a' + 1 = 'b', the
// class of "lb.CSV", and k = 55 gives '2', the class of "2.CSV". Any number outside 1..67 gives 0.
uint8_t TrainingClassChar(int k) {
  if (k >= 1 && k <= 26) return uint8_t('A' + k - 1);
  if (k >= 27 && k <= 52) return uint8_t('a' + k - 27);
  if (k >= 53 && k <= 62) return uint8_t('0' + k - 53);
  // The doubled backslash is one character, so the five symbols sit at indices 0 to 4 and k = 66
  // picks the backslash.
  static constexpr char kSymbols[] = "()+\\/";
  if (k >= 63 && k <= 67) return uint8_t(kSymbols[k - 63]);
  return 0;
}

namespace {

void CsvError(const std::string& text) {
  platform::MessageBox(text, "Net CSV File Error", platform::Icon::Warning);
}

// The integer at the start of a token ("1," reads as 1, "x" as 0).
int32_t LeadingInt(std::string_view t) {
  // `std::from_chars` rejects a leading plus sign, so it is removed first. A token without a
  // number, or with one too large for 32 bits, leaves `v` at 0.
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  int32_t v = 0;
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

// The sum is compared with the threshold: equal values give 0.5, and a higher threshold lowers the
// output. The exponential is taken in `long double` and rounded to float only at the end, so a
// strongly driven neuron can come out as exactly 0 or 1.
float Sigmoid(float threshold, long double sum) {
  return float(1.0L / (1.0L + std::exp((long double)threshold - sum)));
}

}  // namespace

// Both failure paths empty `samples`, so a caller never trains on part of a set. Zero also comes
// back, without a box, when every file opens but no sample is kept.
int32_t LoadTrainingSet(const std::string& folder, std::vector<TrainingSample>& samples) {
  samples.clear();
  for (int k = 1; k <= kTrainingFileCount; ++k) {
    const std::string path = folder + "/" + kTrainingFiles[std::size_t(k - 1)];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      CsvError(common::FormatC("File(%d) - %s has not been opened", k, path.c_str()));
      samples.clear();
      return 0;
    }
    // `rest` only points into `text`, so the string has to live until the file's last token has
    // been read.
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string_view rest = text;
    common::NextToken(rest);
    common::NextToken(rest);
    for (;;) {
      // The look-ahead works on a copy of the view, which leaves the first token in `rest` for the
      // sample itself. The limit is tested only when another token exists, so a set of exactly
      // 10239 samples loads without an error.
      std::string_view probe = rest;
      if (common::NextToken(probe).empty()) break;  // end of the file
      if (int32_t(samples.size()) >= kMaxSamples) {
        CsvError("Too many iNumEntries");
        samples.clear();
        return 0;
      }
      TrainingSample s;
      s.ClassNumber = k;
      int read = 0;
      int64_t sum = 0;
      for (; read < kInputCount; ++read) {
        std::string_view t = common::NextToken(rest);
        if (t.empty()) break;
        const int32_t v = LeadingInt(t);
        s.Inputs[std::size_t(read)] = float(v);
        sum += v;
      }
      // This ends the current file only; its earlier samples stay, and loading goes on with the
      // next file.
      if (read < kInputCount) break;  // an incomplete sample at the end
      if (sum > 4) samples.push_back(s);
    }
  }
  return int32_t(samples.size());
}

bool TrainStep(CharNet& net, const TrainingSample& s) {
  // The network may have at most `kMaxHidden` hidden neurons, because `hiddenDelta` below has one
  // slot for each of them.
  const std::size_t nh = net.Hidden.size(), no = net.Outputs.size();
  for (std::size_t i = 0; i < net.Inputs.size(); ++i) net.Inputs[i] = s.Inputs[i];
  // Forward pass, as the classification does it.
  for (auto& h : net.Hidden) {
    long double sum = 0;
    for (std::size_t i = 0; i < h.Weights.size(); ++i)
      if (net.Inputs[i] != 0) sum += (long double)net.Inputs[i] * h.Weights[i];
    h.Output = Sigmoid(h.Threshold, sum);
  }
  for (auto& o : net.Outputs) {
    long double sum = 0;
    for (std::size_t i = 0; i < o.Weights.size(); ++i) sum += (long double)net.Hidden[i].Output * o.Weights[i];
    o.Output = Sigmoid(o.Threshold, sum);
  }
  // Backward pass. The output is 1 / (1 + e^(threshold - sum)), so the
  // error falls when a threshold moves against delta: it is subtracted.
  // Each output neuron's delta reaches every hidden neuron through the
  // weight it has just been given; the hidden inputs do not change within
  // a step, so the hidden updates of all outputs are summed and applied
  // once (the same sums, far fewer passes over the 192 weights).
  std::array<float, kMaxHidden> hiddenDelta{};
  for (std::size_t k = 0; k < no; ++k) {
    Neuron& o = net.Outputs[k];
    // Classes count from 1 and outputs from 0: for class 3 only the output at index 2 has target
    // 1.
    const float t = (int32_t(k + 1) == s.ClassNumber) ? 1.0f : 0.0f;
    // An output of 0.8 with target 1 gives 0.8 * 0.2 * 0.2 = 0.032, so its threshold falls by
    // 0.016. An output of 0.5 with target 0 gives -0.125, and its threshold rises by 0.0625.
    const float dk = o.Output * (t - o.Output) * (1.0f - o.Output);
    if (dk == 0.0f) continue;
    o.Threshold -= kLearningRate * dk;
    for (std::size_t j = 0; j < o.Weights.size() && j < nh; ++j) {
      const float hj = net.Hidden[j].Output;
      o.Weights[j] += kLearningRate * dk * hj;
      // This has to follow the weight update. With hj = 0.5, dk = 0.032 and a weight of 0.2, the
      // weight first becomes 0.208, and then 0.5 * 0.208 * 0.5 * 0.032 = 0.001664 is added to the
      // hidden delta.
      hiddenDelta[j] += hj * o.Weights[j] * (1.0f - hj) * dk;
    }
  }
  for (std::size_t j = 0; j < nh; ++j) {
    const float dj = hiddenDelta[j];
    if (dj == 0.0f) continue;
    Neuron& h = net.Hidden[j];
    h.Threshold -= kLearningRate * dj;
    for (std::size_t i = 0; i < h.Weights.size(); ++i)
      if (net.Inputs[i] != 0) h.Weights[i] += kLearningRate * dj * net.Inputs[i];
  }
  // Hit test: the first largest output (above 0) against the target class.
  int answer = 0;
  // The outputs still hold the values of the forward pass, so the hit tells how the network did
  // before it learned from this sample. The strict comparison gives a tie to the lower class.
  float best = 0;
  for (std::size_t k = 0; k < no; ++k)
    if (net.Outputs[k].Output > best) {
      best = net.Outputs[k].Output;
      answer = int(k + 1);
    }
  // The range test keeps class 0 from matching an `answer` of 0, which means that no output was
  // above 0.
  return s.ClassNumber >= 1 && s.ClassNumber <= int(no) && answer == s.ClassNumber;
}

int TrainNetwork(const TrainOptions& o, TrainResult* result) {
  platform::WaitCursor(true);
  platform::StatusLine("Loading Network");
  CharNet net;
  if (ReadNetText(o.NetPath, net) != kNetFileOk) {
    platform::WaitCursor(false);
    return kTrainNoNet;
  }
  // This is a ring of hit flags for the last 100 steps: step 250 overwrites slot 50, last written
  // by step 150. Slots not yet used count as misses.
  std::array<uint8_t, 100> record{};
  platform::StatusLine("Reading TrainSet");
  std::vector<TrainingSample> samples;
  if (LoadTrainingSet(o.Folder, samples) == 0) {
    platform::WaitCursor(false);
    return kTrainNoSamples;
  }
  const int64_t start = platform::ClockMs();
  std::mt19937 rng(o.Seed != 0 ? o.Seed : uint32_t(start ^ 0x5eed5eedU));
  auto hits = [&] {
    int n = 0;
    for (uint8_t r : record) n += r;
    return n;
  };
  int32_t s = 1;
  // A setting of 0 or less becomes 1, since it is the divisor of the remainder below.
  const int32_t every = std::max(o.StatusEvery, 1);
  for (; s <= o.MaxSteps; ++s) {
    // Writing the status line every step would cost more than the step;
    // it is written every `StatusEvery` steps and at the first.
    if (s == 1 || s % every == 0) platform::StatusLine(common::FormatC("%d - %d", hits(), s));
    // The remainder needs a non-empty set, which the early return above guarantees. Samples are
    // drawn with replacement, so one may come up twice in a row.
    const TrainingSample& sample = samples[rng() % samples.size()];
    record[std::size_t(s % 100)] = TrainStep(net, sample) ? 1 : 0;
    if (platform::EscapePressed()) break;
  }
  // A loop that runs to its end leaves `s` one past the limit, while Escape leaves it at the step
  // just finished. With a limit of 3, a full run ends at s = 4 and reports 3.
  const int32_t steps = std::min(s, o.MaxSteps);
  platform::WaitCursor(false);
  // The time is taken before the network is saved, so the report covers the training alone.
  const int64_t t = platform::ClockMs() - start;
  platform::StatusLine("Saving Network");
  const int written = WriteNetText(o.NetPath, net);
  // For 3725000 ms, e is 3725 and h is 1, which is shown as 01:02:05.
  const int64_t e = t / 1000, h = t / 3600000;
  const std::string report = common::FormatC("%4d correct in %02d:%02d:%02d", hits(), int(h),
                                             int((e - h * 3600) / 60), int(e % 60));
  platform::StatusLine(report);
  platform::MessageBox(report, "Net Performance Data", platform::Icon::Warning);
  // The result is filled in even when the network could not be written; the early returns leave it
  // untouched.
  if (result) *result = {steps, hits(), report};
  return written == kNetFileOk ? kTrainOk : kTrainNotWritten;
}

void TrainCommand() {
  TrainOptions o;
  o.NetPath = gOcrSettings.TrainNetPath;
  o.Folder = gOcrSettings.TrainingFolder;
  (void)TrainNetwork(o);
}

// The order of the draws is part of the result: each neuron takes its weights and then its
// threshold, hidden neurons before outputs. Reordering them would change the network that a seed
// gives.
CharNet InitialNetwork(int hidden, const std::string& outputChars, uint32_t seed) {
  CharNet n;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-0.3f, 0.3f);
  hidden = std::clamp(hidden, 1, kMaxHidden);
  const int outputs = std::clamp(int(outputChars.size()), 1, kMaxOutputs);
  n.InputCount = kInputCount;
  n.HiddenCount = int16_t(hidden);
  n.OutputCount = int16_t(outputs);
  // The characters start at slot 1 to match the class numbers, so "ABC" fills slots 1 to 3. An
  // empty string still makes one output, but sets no character for it.
  for (int j = 0; j < outputs && j < int(outputChars.size()); ++j)
    n.OutputChars[std::size_t(j + 1)] = uint8_t(outputChars[std::size_t(j)]);
  n.Hidden.resize(std::size_t(hidden));
  for (auto& h : n.Hidden) {
    h.Weights.resize(kInputCount);
    for (auto& w : h.Weights) w = u(rng);
    h.Threshold = u(rng);
  }
  n.Outputs.resize(std::size_t(outputs));
  for (auto& o : n.Outputs) {
    o.Weights.resize(std::size_t(hidden));
    for (auto& w : o.Weights) w = u(rng);
    o.Threshold = u(rng);
  }
  return n;
}

}  // namespace ocr
