// drawmill_nets.cpp: makes the OCR networks that ship in data/.
//
//   drawmill-nets trainset --out DIR --seed S [--per-class N] [--held-out] [--wide]
//       renders the 67 training files (the training format) from the fonts
//       of fonts.h, every sample put through the run's thinning and
//       right-angle passes and the recognition's identification and
//       12 x 16 rendering; --wide draws from more fonts and varies the
//       lettering more (see MakeTrainingSet);
//   drawmill-nets init --net FILE --hidden H --seed S
//       a new text net file: the 67 standard classes, weights drawn with S;
//   drawmill-nets train --folder DIR --net FILE --steps N --seed S
//                       [--rate-from R0 --rate-to R1]
//       trains FILE further on DIR with the program's own training, or,
//       with --rate-from, with its back-propagation at a learning rate
//       falling geometrically from R0 to R1 over the N steps;
//   drawmill-nets binary --net FILE --out OUT
//       the binary net file of a text net file;
//   drawmill-nets eval --folder DIR --net A.net [--net2 B.net]
//       isolated-character accuracy of binary nets on a training folder.
// Every random choice comes from the seed, so the same arguments give the
// same files.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fonts.h"
#include "glyphs.h"
#include "ocr/networks.h"
#include "ocr/ocr_settings.h"
#include "ocr/training.h"
#include "ocr_pipeline.h"
#include "platform/headless/script.h"

namespace {

std::string Arg(int argc, char** argv, const std::string& name, const std::string& fallback) {
  for (int i = 2; i + 1 < argc; ++i)
    if (argv[i] == name) return argv[i + 1];
  return fallback;
}
bool Flag(int argc, char** argv, const std::string& name) {
  for (int i = 2; i < argc; ++i)
    if (argv[i] == name) return true;
  return false;
}

// Pairs that the line building decides by context are trained as one
// class, so that the networks answer them confidently instead of sharing
// their score between two look-alike outputs:
//   - the lower-case look-alike letters ("c", "o", "s", "u", "v", "w",
//     "z", "p", "y") differ from their capitals only in size, which the
//     12 x 16 rendering takes away: their shapes train the capital's class
//     and the case rules give each string its case ("x" is kept in both
//     cases, its shapes differ in aspect and "M8 x 1.25" needs it);
//   - "l", and the stem of "i" (its dot is a separate object), train "I";
//     the rules make "l", "i" or "1" of it by its neighbours;
//   - the stem of "j" trains "J"; its dot makes it "j" again;
//   - "O" and "o" train "0": the rule for zeros next to capitals makes the
//     "O" inside words, and digits keep their zeros.
// The classes whose shapes go elsewhere get no samples.
std::string SourcesOf(char c) {
  switch (c) {
    case 'I': return "Ili";
    case 'J': return "Jj";
    case '0': return "0Oo";
    case 'C': case 'S': case 'U': case 'V': case 'W': case 'Z': case 'P': case 'Y':
      return std::string(1, c) + char(c + 32);
    case 'i': case 'j': case 'l': case 'O': case 'c': case 'o': case 's': case 'u':
    case 'v': case 'w': case 'z': case 'p': case 'y':
      return "";
    default: return std::string(1, c);
  }
}
bool Untrained(int k) { return SourcesOf(char(ocr::TrainingClassChar(k))).empty(); }

// `wide`: the training fonts and their bold, light and oblique cuts
// (fonts::kMoreTraining), lettering condensed to 0.6 or widened to 1.3 and
// slanted -0.12 .. 0.28; otherwise the first fonts only, aspect 0.8 .. 1.25,
// slant -0.08 .. 0.25 (the sets the first networks were made from). The
// held-out set is always drawn the second way.
int MakeTrainingSet(const std::string& out, uint32_t seed, int perClass, bool heldOut, bool wide) {
  std::filesystem::create_directories(out);
  std::vector<glyphs::Font> fonts;
  wide = wide && !heldOut;
  std::vector<std::string> sources = heldOut ? fonts::kHeldOut : fonts::kTraining;
  if (wide) sources.insert(sources.end(), fonts::kMoreTraining.begin(), fonts::kMoreTraining.end());
  for (const auto& source : sources) {
    glyphs::Font f = glyphs::LoadFont(source);
    if (!f.Valid) {
      std::fprintf(stderr, "drawmill-nets: font %s cannot be read\n", source.c_str());
      return 1;
    }
    fonts.push_back(std::move(f));
  }
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  int total = 0;
  if (perClass <= 0) {  // as many as the training takes
    int trained = 0;
    for (int k = 1; k <= ocr::kTrainingFileCount; ++k) trained += Untrained(k) ? 0 : 1;
    perClass = ocr::kMaxSamples / trained;
  }
  for (int k = 1; k <= ocr::kTrainingFileCount; ++k) {
    std::ofstream csv(out + "/" + ocr::kTrainingFiles[std::size_t(k - 1)]);
    csv << "drawmill trainset\n";  // the two tokens the loader skips
    if (Untrained(k)) continue;
    const std::string sources = SourcesOf(char(ocr::TrainingClassChar(k)));
    for (int n = 0, tries = 0; n < perClass && tries < perClass * 20; ++tries) {
      const glyphs::Font& font = fonts[rng() % fonts.size()];
      glyphs::Style st;
      st.CapHeight = 9 + u(rng) * 33;
      const int maxStroke = std::clamp(int(st.CapHeight / 7), 1, 5);
      st.Stroke = 1 + int(rng() % unsigned(maxStroke)) + (u(rng) - 0.5) * 0.4;
      st.Embolden = u(rng) < 0.5 ? 0 : u(rng) * std::min(2.5, st.CapHeight / 12);
      if (wide) {
        st.Slant = u(rng) < 0.35 ? 0 : -0.12 + u(rng) * 0.4;
        st.Aspect = 0.6 + u(rng) * 0.7;
      } else {
        st.Slant = u(rng) < 0.35 ? 0 : -0.08 + u(rng) * 0.33;
        st.Aspect = 0.8 + u(rng) * 0.45;
      }
      const int degrees = int(rng() % 4) * 90;
      static constexpr int32_t kLineWidths[3] = {6, 10, 14};
      const int32_t lineWidth = kLineWidths[rng() % 3];
      const double rough = u(rng) < 0.5 ? 0 : u(rng) * 0.12;
      const std::string text(1, sources[rng() % sources.size()]);
      glyphs::Bitmap b = glyphs::Draw(font, text, st, 8);
      glyphs::Roughen(b, rough, rng);
      ocr::CharImage img;
      if (!pipeline::Sample(b, degrees, lineWidth, img)) continue;
      for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 12; ++c) csv << int(img[std::size_t(r * 12 + c)]) << (c < 11 ? ", " : "\n");
      }
      ++n;
      ++total;
    }
  }
  std::fprintf(stderr, "drawmill-nets: %d samples in %s\n", total, out.c_str());
  return 0;
}

// A new text net file with the 67 standard classes, weights drawn with `seed`.
int Init(const std::string& netPath, int hidden, uint32_t seed) {
  std::string chars;
  for (int k = 1; k <= ocr::kTrainingFileCount; ++k) chars += char(ocr::TrainingClassChar(k));
  return ocr::WriteNetText(netPath, ocr::InitialNetwork(hidden, chars, seed)) == ocr::kNetFileOk ? 0 : 1;
}

// More training of the text net file `netPath` on one training folder.
int Train(const std::string& folder, const std::string& netPath, int steps, uint32_t seed) {
  ocr::TrainOptions o;
  o.NetPath = netPath;
  o.Folder = folder;
  o.MaxSteps = steps;
  o.Seed = seed;
  o.StatusEvery = 100000;
  ocr::TrainResult r;
  if (ocr::TrainNetwork(o, &r) != ocr::kTrainOk) return 1;
  std::fprintf(stderr, "drawmill-nets: %s on %s: %d steps, %s\n", netPath.c_str(), folder.c_str(),
               r.Steps, r.Report.c_str());
  return 0;
}

// One back-propagation step of the program's training (the forward pass of
// the classification, squared error, sigmoid outputs) with learning rate
// `rate` instead of the fixed one. Returns true on a hit.
bool StepAtRate(ocr::CharNet& net, const ocr::TrainingSample& s, float rate) {
  for (std::size_t i = 0; i < net.Inputs.size(); ++i) net.Inputs[i] = s.Inputs[i];
  const ocr::Winner w = ocr::EvaluateNet(net);
  const std::size_t nh = net.Hidden.size(), no = net.Outputs.size();
  std::vector<float> hiddenDelta(nh, 0.0f);
  for (std::size_t k = 0; k < no; ++k) {
    ocr::Neuron& o = net.Outputs[k];
    const float t = (int32_t(k + 1) == s.ClassNumber) ? 1.0f : 0.0f;
    const float dk = o.Output * (t - o.Output) * (1.0f - o.Output);
    if (dk == 0.0f) continue;
    o.Threshold -= rate * dk;
    for (std::size_t j = 0; j < o.Weights.size() && j < nh; ++j) {
      const float hj = net.Hidden[j].Output;
      o.Weights[j] += rate * dk * hj;
      hiddenDelta[j] += hj * o.Weights[j] * (1.0f - hj) * dk;
    }
  }
  for (std::size_t j = 0; j < nh; ++j) {
    const float dj = hiddenDelta[j];
    if (dj == 0.0f) continue;
    ocr::Neuron& h = net.Hidden[j];
    h.Threshold -= rate * dj;
    for (std::size_t i = 0; i < h.Weights.size(); ++i)
      if (net.Inputs[i] != 0) h.Weights[i] += rate * dj * net.Inputs[i];
  }
  return w.Index == s.ClassNumber;
}

// Training with a learning rate that falls geometrically from `rateFrom`
// to `rateTo` over the `steps` steps: large steps find the shapes, small
// ones settle the weights instead of leaving them where the last few
// samples pushed them.
int TrainDecaying(const std::string& folder, const std::string& netPath, int steps, uint32_t seed,
                  double rateFrom, double rateTo) {
  ocr::CharNet net;
  if (ocr::ReadNetText(netPath, net) != ocr::kNetFileOk) return 1;
  std::vector<ocr::TrainingSample> samples;
  if (ocr::LoadTrainingSet(folder, samples) == 0) return 1;
  std::mt19937 rng(seed);
  int hits = 0;
  const int last = std::min(steps, 10000);
  const double ratio = rateTo / rateFrom;
  for (int s = 0; s < steps; ++s) {
    const float rate = float(rateFrom * std::pow(ratio, double(s) / std::max(steps - 1, 1)));
    const bool hit = StepAtRate(net, samples[rng() % samples.size()], rate);
    if (s >= steps - last) hits += hit ? 1 : 0;
  }
  if (ocr::WriteNetText(netPath, net) != ocr::kNetFileOk) return 1;
  std::fprintf(stderr, "drawmill-nets: %s on %s: %d steps at rate %.4f .. %.4f, %.1f %% hits in the last %d\n",
               netPath.c_str(), folder.c_str(), steps, rateFrom, rateTo, 100.0 * hits / std::max(last, 1), last);
  return 0;
}

// Isolated-character accuracy of one or two binary nets (voting as the
// standard character set does) on a training-format folder.
int Evaluate(const std::string& folder, const std::string& net1, const std::string& net2) {
  if (ocr::ReadNetBinary(net1, ocr::gNetworks[0]) != ocr::kNetFileOk) return 1;
  if (ocr::ReadNetBinary(net2.empty() ? net1 : net2, ocr::gNetworks[1]) != ocr::kNetFileOk) return 1;
  ocr::gOcrSettings.StandardNetsLoaded = 1;
  std::vector<ocr::TrainingSample> samples;
  if (ocr::LoadTrainingSet(folder, samples) == 0) return 1;
  int right = 0, caseless = 0;
  std::vector<int> wrong(68, 0), count(68, 0);
  std::map<std::string, int> confusions;
  for (const auto& s : samples) {
    ocr::CharImage img;
    for (int i = 0; i < ocr::kInputCount; ++i) img[std::size_t(i)] = s.Inputs[std::size_t(i)] != 0;
    const uint8_t want = ocr::TrainingClassChar(s.ClassNumber);
    const uint8_t got = ocr::ClassifyChar(img).Code;
    ++count[std::size_t(s.ClassNumber)];
    if (got == want) ++right;
    else ++wrong[std::size_t(s.ClassNumber)];
    if (std::tolower(got) == std::tolower(want)) ++caseless;
    else ++confusions[std::string(1, char(want)) + ">" + char(got)];
  }
  std::printf("%zu samples: %.2f %% right, %.2f %% ignoring case\n", samples.size(),
              100.0 * right / samples.size(), 100.0 * caseless / samples.size());
  std::vector<std::pair<int, std::string>> top;
  for (const auto& [k, v] : confusions) top.emplace_back(-v, k);
  std::sort(top.begin(), top.end());
  for (std::size_t i = 0; i < top.size() && i < 30; ++i) std::printf(" %s:%d", top[i].second.c_str(), -top[i].first);
  std::printf("\n");
  for (int k = 1; k <= 67 && false; ++k)
    if (count[std::size_t(k)] && wrong[std::size_t(k)] * 5 > count[std::size_t(k)])
      std::printf("  %c: %d of %d wrong\n", ocr::TrainingClassChar(k), wrong[std::size_t(k)], count[std::size_t(k)]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::script::SetStrict(false);
  platform::script::SetEcho(false);
  const std::string cmd = argc > 1 ? argv[1] : "";
  const uint32_t seed = uint32_t(std::strtoul(Arg(argc, argv, "--seed", "1").c_str(), nullptr, 10));
  if (cmd == "trainset")
    return MakeTrainingSet(Arg(argc, argv, "--out", "trainset"), seed,
                           std::atoi(Arg(argc, argv, "--per-class", "0").c_str()),
                           Flag(argc, argv, "--held-out"), Flag(argc, argv, "--wide"));
  if (cmd == "init")
    return Init(Arg(argc, argv, "--net", "train.net"),
                std::atoi(Arg(argc, argv, "--hidden", "100").c_str()), seed);
  if (cmd == "train" && !Arg(argc, argv, "--rate-from", "").empty())
    return TrainDecaying(Arg(argc, argv, "--folder", "trainset"), Arg(argc, argv, "--net", "train.net"),
                         std::atoi(Arg(argc, argv, "--steps", "300000").c_str()), seed,
                         std::strtod(Arg(argc, argv, "--rate-from", "0.5").c_str(), nullptr),
                         std::strtod(Arg(argc, argv, "--rate-to", "0.5").c_str(), nullptr));
  if (cmd == "train")
    return Train(Arg(argc, argv, "--folder", "trainset"), Arg(argc, argv, "--net", "train.net"),
                 std::atoi(Arg(argc, argv, "--steps", "300000").c_str()), seed);
  if (cmd == "binary")
    return ocr::ConvertNetTextToBinary(Arg(argc, argv, "--net", "train.net"),
                                       Arg(argc, argv, "--out", "out.net")) == ocr::kNetFileOk ? 0 : 1;
  if (cmd == "eval")
    return Evaluate(Arg(argc, argv, "--folder", "trainset"), Arg(argc, argv, "--net", ""),
                    Arg(argc, argv, "--net2", ""));
  std::fprintf(stderr, "usage: drawmill-nets trainset|train [options]\n");
  return 2;
}
