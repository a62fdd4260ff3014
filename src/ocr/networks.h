// networks.h: the character classifier networks, their net files, and the
// classification of one 12 x 16 character image.
//
// Owns `gNetworks` (the first and second standard network and the user
// network, in `NetPaths` order) and `gLowerCaseFound`. A network is a
// feed-forward net of sigmoid neurons: 192 inputs (the image, row by row),
// 1..100 hidden neurons, 1..99 output neurons, each output standing for one
// character code. Invariants of every network in the tables (a file that
// would break them is refused and the network kept as it was):
//   - 1 <= HiddenCount <= 100, 1 <= OutputCount <= 99;
//   - a hidden neuron has at most 192 weights, an output neuron at most
//     `HiddenCount`, so every weight has an input;
//   - every weight and threshold is a finite number.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ocr {

inline constexpr int kImageColumns = 12, kImageRows = 16;
inline constexpr int kInputCount = kImageColumns * kImageRows;  // 192
inline constexpr int kMaxHidden = 100, kMaxOutputs = 99;

// Results of the net file functions: 1 read or written, 0 not.
inline constexpr int kNetFileOk = 1, kNetFileFailed = 0;

struct Neuron {
  std::vector<float> Weights;  // `WeightCount` weights; weight i multiplies input i
  float Threshold = 0;         // subtracted from the weighted sum
  float Output = 0;            // last computed value
};

struct CharNet {
  int16_t InputCount = 0;   // as stored; each neuron carries its own count
  int16_t HiddenCount = 0;  // 0 while nothing is loaded
  int16_t OutputCount = 0;
  std::array<uint8_t, kMaxOutputs + 1> OutputChars{};  // 1-based; entry 0 unused
  std::vector<Neuron> Hidden;  // index 0 .. HiddenCount - 1 for neurons 1 .. HiddenCount
  std::vector<Neuron> Outputs;
  std::array<float, kInputCount> Inputs{};  // the network's own copy of the image
};

using CharImage = std::array<uint8_t, kInputCount>;  // 0 white, 1 black; r * 12 + c

extern std::array<CharNet, 3> gNetworks;
// Set by a lower-case result; cleared by the recognition before each group.
extern int32_t gLowerCaseFound;

struct Winner {
  int Index = 0;      // 1-based output neuron; 0 when no output exceeds 0
  float Score = 0;
};
// Forward pass over `net.Inputs`; sums in extended precision from 0,
// each neuron's output 1 / (1 + e^(Threshold - sum)) as float32. The
// winner is the first output strictly above every earlier one and above 0.
Winner EvaluateNet(CharNet& net);

struct Classification {
  uint8_t Code = '?';
  uint8_t Confidence = 0;  // score x 100, truncated
  uint8_t Class = 5;
};
// With "Standard" chosen both standard networks vote; the higher score
// wins, equal scores go to the second. With only "User" chosen the user
// network answers with class 5. When the chosen networks are not loaded,
// or no set is chosen, the answer is "?" with confidence 0 and class 5 (so
// the string shows the character was seen but not read). A class-2 result
// sets `gLowerCaseFound`. The character-set choice is never changed here.
Classification ClassifyChar(const CharImage& image);
// The class of a standard-network result: 1 upper, 2 lower, 3 digit,
// 4 one of "()+\/", 5 anything else.
uint8_t ClassOfCode(uint8_t code);

// Net files. Each returns kNetFileOk, or kNetFileFailed after the message
// "%s has not been opened" (the path as given) titled "Net File Error":
// the file cannot be opened or created, or (reading) it is too short for
// its counts or breaks the invariants above; `net` is then unchanged.
[[nodiscard]] int ReadNetBinary(const std::string& path, CharNet& net);
[[nodiscard]] int WriteNetBinary(const std::string& path, const CharNet& net);
[[nodiscard]] int ReadNetText(const std::string& path, CharNet& net);
[[nodiscard]] int WriteNetText(const std::string& path, const CharNet& net);

// Loads what the chosen character sets need and is not loaded yet. 0, or
// -1 after "No OCR Net File Loaded" titled "OCR Net File Error" when no set
// is left chosen. A user network that cannot be read switches "User" off.
[[nodiscard]] int LoadNetworks();

// Maintenance commands: 287 (Ctrl+Shift+B) writes the three networks to
// their `NetPaths` in the binary form, 288 (Ctrl+Shift+A) reads them from
// their `NetPaths` in the text form. The loaded flags are not changed.
inline constexpr int kSaveNetworksCommand = 287, kLoadNetworksTextCommand = 288;
void SaveNetworksBinaryCommand();
void LoadNetworksTextCommand();

// Text net file to binary net file (what commands 288 then 287 do to one
// file). kNetFileOk or kNetFileFailed (message shown).
[[nodiscard]] int ConvertNetTextToBinary(const std::string& textPath, const std::string& binaryPath);

// Start-up state: no network loaded, `gLowerCaseFound` 0.
void ResetNetworks();

}  // namespace ocr
