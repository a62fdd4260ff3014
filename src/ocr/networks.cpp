// networks.cpp: see networks.h.
#include "ocr/networks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/files.h"
#include "common/text.h"
#include "ocr/ocr_settings.h"
#include "platform/platform.h"

namespace ocr {

// Classifies one character image with small feed-forward networks and moves those networks between
// memory and their net files. LoadNetworks must have set a loaded flag in gOcrSettings before
// ClassifyChar uses a net; without it the answer stays "?". ClassifyChar copies the image into a
// net's own Inputs, runs EvaluateNet and turns the winning output into a code. Both file forms go
// through one templated reader, ReadNet, fed by BinarySource or TextSource, and Valid checks the
// result before it replaces a network. The writers put fields out in the order ReadNet takes them,
// so the two sides must change together.
std::array<CharNet, 3> gNetworks;
int32_t gLowerCaseFound = 0;

namespace {

// Equal threshold and sum give 0.5. When the threshold is far above the sum the exponential grows
// so large that the float result is 0, which EvaluateNet does not count as a winner.
float Sigmoid(long double threshold, long double sum) {
  return float(1.0L / (1.0L + std::exp(threshold - sum)));
}

void NotOpened(const std::string& path) {
  platform::MessageBox(path + " has not been opened", "Net File Error", platform::Icon::Warning);
}

// EvaluateNet indexes Inputs and Hidden by weight number without a bounds test, so the limits on
// weight counts here are what keep it inside the arrays.
bool Valid(const CharNet& n) {
  if (n.HiddenCount < 1 || n.HiddenCount > kMaxHidden) return false;
  if (n.OutputCount < 1 || n.OutputCount > kMaxOutputs) return false;
  if (int(n.Hidden.size()) != n.HiddenCount || int(n.Outputs.size()) != n.OutputCount) return false;
  auto ok = [](const Neuron& u, std::size_t maxWeights) {
    if (u.Weights.size() > maxWeights || !std::isfinite(u.Threshold)) return false;
    for (float w : u.Weights)
      if (!std::isfinite(w)) return false;
    return true;
  };
  for (const auto& u : n.Hidden)
    if (!ok(u, kInputCount)) return false;
  // With 10 hidden neurons an output neuron with 11 weights is refused here; ReadNeuron lets it
  // pass because it knows only the general limit of 192.
  for (const auto& u : n.Outputs)
    if (!ok(u, std::size_t(n.HiddenCount))) return false;
  return true;
}

// Sources of values for the one reader of both forms: the binary form gives
// little-endian fields, the text form whitespace-separated tokens.
struct BinarySource {
  const std::string& bytes;
  std::size_t at = 0;
  bool Int16(int32_t& v) {
    if (at + 2 > bytes.size()) return false;
    // Each byte goes through uint8_t first, so a char above 127 cannot spread its sign into the
    // other byte. The int16_t cast then restores the sign: FF FF reads as -1, which the count
    // checks refuse.
    v = int16_t(uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1])) << 8);
    at += 2;
    return true;
  }
  bool Byte(int32_t& v) {
    if (at + 1 > bytes.size()) return false;
    v = uint8_t(bytes[at++]);
    return true;
  }
  bool Float(float& v) {
    if (at + 4 > bytes.size()) return false;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t(uint8_t(bytes[at + std::size_t(i)])) << (8 * i);
    // Copies the bit pattern rather than converting the number. NaN and infinity can come through
    // here; Valid refuses them later.
    std::memcpy(&v, &u, 4);
    at += 4;
    return true;
  }
};

// Holds only a view, so the string it was made from must outlive it.
struct TextSource {
  std::string_view rest;
  // A token converts as its leading number; a token that is no number reads 0.
  bool Int16(int32_t& v) {
    std::string_view t = common::NextToken(rest);
    if (t.empty()) return false;
    // from_chars accepts a leading minus but no plus, so "+5" would otherwise read as 0.
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    long long x = 0;
    std::from_chars(t.data(), t.data() + t.size(), x);
    v = int32_t(std::clamp<long long>(x, INT32_MIN, INT32_MAX));
    return true;
  }
  bool Byte(int32_t& v) {
    if (!Int16(v)) return false;
    // Keeps the low eight bits: 321 becomes 65, and -1 becomes 255.
    v &= 0xFF;
    return true;
  }
  bool Float(float& v) {
    std::string_view t = common::NextToken(rest);
    if (t.empty()) return false;
    if (t[0] == '+') t.remove_prefix(1);
    double x = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), x);
    // from_chars leaves x untouched on a range error, so without this line the token would pass as
    // a plain 0.
    if (r.ec == std::errc::result_out_of_range) x = HUGE_VAL;  // refused as not finite
    v = float(x);
    return true;
  }
};

template <class Source>
bool ReadNeuron(Source& src, Neuron& u) {
  int32_t n = 0;
  // The count is checked before the vector is sized, so a damaged file cannot ask for a huge or
  // negative length. Zero is allowed; such a neuron's output depends on its threshold alone.
  if (!src.Int16(n) || n < 0 || n > kInputCount) return false;
  u.Weights.assign(std::size_t(n), 0.0f);
  for (auto& w : u.Weights)
    if (!src.Float(w)) return false;
  return src.Float(u.Threshold);
}

template <class Source>
bool ReadNet(Source& src, CharNet& out) {
  // Filled as a local and moved out only after Valid, so a failure at any step leaves the caller's
  // network as it was.
  CharNet n;
  int32_t inputs = 0, hidden = 0, outputs = 0;
  if (!src.Int16(inputs) || !src.Int16(hidden) || !src.Int16(outputs)) return false;
  if (hidden < 1 || hidden > kMaxHidden || outputs < 1 || outputs > kMaxOutputs) return false;
  n.InputCount = int16_t(inputs);
  n.HiddenCount = int16_t(hidden);
  n.OutputCount = int16_t(outputs);
  // Starts at 1 to match Winner::Index; the earlier limit of 99 outputs keeps j within the 100
  // entries.
  for (int32_t j = 1; j <= outputs; ++j) {
    int32_t c = 0;
    if (!src.Byte(c)) return false;
    n.OutputChars[std::size_t(j)] = uint8_t(c);
  }
  n.Hidden.resize(std::size_t(hidden));
  n.Outputs.resize(std::size_t(outputs));
  for (auto& u : n.Hidden)
    if (!ReadNeuron(src, u)) return false;
  for (auto& u : n.Outputs)
    if (!ReadNeuron(src, u)) return false;
  if (!Valid(n)) return false;
  out = std::move(n);
  return true;
}

// A net file's path comes from the defaults file or the user: a pipe or a
// device there must not block the program or fill its memory. The largest
// net the format holds (`kMaxHidden` units of 192 inputs and `kMaxOutputs`
// outputs) takes well under a megabyte even as text, far below the limit.
bool ReadWhole(const std::string& path, std::string& bytes) {
  return common::ReadWholeFile(path, bytes, common::kMaxTextInput);
}

void PutInt16(std::string& b, int32_t v) {
  b.push_back(char(uint16_t(v) & 0xFF));
  b.push_back(char((uint16_t(v) >> 8) & 0xFF));
}
void PutFloat(std::string& b, float v) {
  uint32_t u = 0;
  std::memcpy(&u, &v, 4);
  for (int i = 0; i < 4; ++i) b.push_back(char((u >> (8 * i)) & 0xFF));
}

bool Save(const std::string& path, const std::string& bytes, bool text) {
  common::SaveFile f;
  if (!f.Open(path, text)) return false;
  f.Write(bytes.data(), bytes.size());
  return f.Commit();
}

}  // namespace

// Hidden outputs must all be computed before the output layer reads them. Results are stored in
// the net itself, so two evaluations of one net must not overlap.
Winner EvaluateNet(CharNet& net) {
  for (auto& h : net.Hidden) {
    long double s = 0;
    for (std::size_t i = 0; i < h.Weights.size(); ++i) s += (long double)net.Inputs[i] * h.Weights[i];
    h.Output = Sigmoid(h.Threshold, s);
  }
  Winner best;
  for (std::size_t j = 0; j < net.Outputs.size(); ++j) {
    Neuron& o = net.Outputs[j];
    long double s = 0;
    for (std::size_t i = 0; i < o.Weights.size(); ++i)
      s += (long double)net.Hidden[i].Output * o.Weights[i];
    o.Output = Sigmoid(o.Threshold, s);
    // Strictly greater, so the earliest of equal scores stays: 0.4, 0.9, 0.9 gives Index 2.
    if (o.Output > best.Score) {
      best.Score = o.Output;
      best.Index = int(j + 1);
    }
  }
  return best;
}

uint8_t ClassOfCode(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return 1;
  if (c >= 'a' && c <= 'z') return 2;
  if (c >= '0' && c <= '9') return 3;
  if (c == '(' || c == ')' || c == '+' || c == '\\' || c == '/') return 4;
  return 5;
}

Classification ClassifyChar(const CharImage& image) {
  const auto& s = gOcrSettings;
  auto load = [&](CharNet& n) {
    for (int i = 0; i < kInputCount; ++i) n.Inputs[std::size_t(i)] = image[std::size_t(i)];
  };
  auto confidence = [](float score) {
    // Truncates, so 0.876 gives 87.
    return uint8_t(std::clamp(int(score * 100.0f), 0, 100));
  };
  Classification r;
  if (s.StandardCharSet == 1) {
    if (s.StandardNetsLoaded != 1) return r;
    CharNet& n1 = gNetworks[kStandardNet1];
    CharNet& n2 = gNetworks[kStandardNet2];
    load(n1);
    load(n2);
    Winner w1 = EvaluateNet(n1), w2 = EvaluateNet(n2);
    const bool first = w1.Score > w2.Score;
    const Winner& w = first ? w1 : w2;
    // Index 0 means no output rose above 0; returning here keeps the "?" defaults instead of
    // taking the unused entry 0 of OutputChars.
    if (w.Index == 0) return r;
    r.Code = (first ? n1 : n2).OutputChars[std::size_t(w.Index)];
    r.Confidence = confidence(w.Score);
    r.Class = ClassOfCode(r.Code);
    if (r.Class == 2) gLowerCaseFound = 1;
  } else if (s.UserCharSet == 1) {
    if (s.UserNetLoaded != 1) return r;
    CharNet& n = gNetworks[kUserNet];
    load(n);
    Winner w = EvaluateNet(n);
    if (w.Index == 0) return r;
    r.Code = n.OutputChars[std::size_t(w.Index)];
    r.Confidence = confidence(w.Score);
    // A user net's codes are not passed to ClassOfCode, so even a lower-case letter leaves
    // gLowerCaseFound alone.
    r.Class = 5;
  }
  return r;
}

int ReadNetBinary(const std::string& path, CharNet& net) {
  std::string bytes;
  if (!ReadWhole(path, bytes)) {
    NotOpened(path);
    return kNetFileFailed;
  }
  BinarySource src{bytes};
  // Bytes left over after the last neuron are ignored; only a file that ends too early is refused.
  if (!ReadNet(src, net)) {
    NotOpened(path);
    return kNetFileFailed;
  }
  return kNetFileOk;
}

int ReadNetText(const std::string& path, CharNet& net) {
  std::string text;
  if (!ReadWhole(path, text)) {
    NotOpened(path);
    return kNetFileFailed;
  }
  TextSource src{text};
  if (!ReadNet(src, net)) {
    NotOpened(path);
    return kNetFileFailed;
  }
  return kNetFileOk;
}

int WriteNetBinary(const std::string& path, const CharNet& net) {
  std::string b;
  PutInt16(b, net.InputCount);
  PutInt16(b, net.HiddenCount);
  PutInt16(b, net.OutputCount);
  for (int j = 1; j <= net.OutputCount && j <= kMaxOutputs; ++j) b.push_back(char(net.OutputChars[std::size_t(j)]));
  auto neuron = [&](const Neuron& u) {
    PutInt16(b, int32_t(u.Weights.size()));
    for (float w : u.Weights) PutFloat(b, w);
    PutFloat(b, u.Threshold);
  };
  for (const auto& u : net.Hidden) neuron(u);
  for (const auto& u : net.Outputs) neuron(u);
  if (!Save(path, b, false)) {
    NotOpened(path);
    return kNetFileFailed;
  }
  return kNetFileOk;
}

// Writes one number per line, output characters as their codes, so "A" is stored as 65 and a blank
// or digit cannot be confused with the token layout.
int WriteNetText(const std::string& path, const CharNet& net) {
  std::string t;
  auto line = [&](const std::string& s) {
    t += s;
    t += '\n';
  };
  line(common::FormatC("%d", net.InputCount));
  line(common::FormatC("%d", net.HiddenCount));
  line(common::FormatC("%d", net.OutputCount));
  for (int j = 1; j <= net.OutputCount && j <= kMaxOutputs; ++j)
    line(common::FormatC("%d", net.OutputChars[std::size_t(j)]));
  auto neuron = [&](const Neuron& u) {
    line(common::FormatC("%d", int(u.Weights.size())));
    for (float w : u.Weights) line(common::FormatC("%.7g", double(w)));
    line(common::FormatC("%.7g", double(u.Threshold)));
  };
  for (const auto& u : net.Hidden) neuron(u);
  for (const auto& u : net.Outputs) neuron(u);
  if (!Save(path, t, true)) {
    NotOpened(path);
    return kNetFileFailed;
  }
  return kNetFileOk;
}

int LoadNetworks() {
  auto& s = gOcrSettings;
  if (s.StandardCharSet == 1 && s.StandardNetsLoaded == 0) {
    const int a = ReadNetBinary(ResolveNetPath(s.NetPaths[kStandardNet1]), gNetworks[kStandardNet1]);
    const int b = ReadNetBinary(ResolveNetPath(s.NetPaths[kStandardNet2]), gNetworks[kStandardNet2]);
    // Both nets vote in ClassifyChar, so the flag needs both. If either fails it stays 0,
    // StandardCharSet stays 1, and the next call reads both files again.
    if (a == kNetFileOk && b == kNetFileOk) s.StandardNetsLoaded = 1;
  }
  if (s.UserCharSet == 1 && s.UserNetLoaded == 0) {
    const int u = ReadNetBinary(ResolveNetPath(s.NetPaths[kUserNet]), gNetworks[kUserNet]);
    s.UserCharSet = s.UserNetLoaded = (u == kNetFileOk ? 1 : 0);
  }
  // Must follow the user net's load, which may just have cleared UserCharSet: with only "User"
  // chosen and its file unreadable the sum is 0 and the call fails.
  if (s.UserCharSet + s.StandardCharSet == 0) {
    platform::MessageBox("No OCR Net File Loaded", "OCR Net File Error", platform::Icon::Warning);
    return -1;
  }
  return 0;
}

void SaveNetworksBinaryCommand() {
  platform::StatusLine("Saving Networks");
  for (int i = 0; i < 3; ++i)
    (void)WriteNetBinary(ResolveNetPath(gOcrSettings.NetPaths[std::size_t(i)]), gNetworks[std::size_t(i)]);
}

// Reads from the same paths the binary loader uses, so those files must hold the text form at this
// point. A file that fails shows its message, keeps its network, and the loop goes on to the next.
void LoadNetworksTextCommand() {
  platform::StatusLine("Loading Networks");
  for (int i = 0; i < 3; ++i)
    (void)ReadNetText(ResolveNetPath(gOcrSettings.NetPaths[std::size_t(i)]), gNetworks[std::size_t(i)]);
}

// Works on a local net, so gNetworks is untouched, and a failed read returns before the binary
// file is opened.
int ConvertNetTextToBinary(const std::string& textPath, const std::string& binaryPath) {
  CharNet n;
  if (ReadNetText(textPath, n) != kNetFileOk) return kNetFileFailed;
  return WriteNetBinary(binaryPath, n);
}

// The loaded flags in gOcrSettings are not touched here. While one is still 1, LoadNetworks does
// not read that set again, and an emptied net gives Index 0, hence "?".
void ResetNetworks() {
  for (auto& n : gNetworks) n = CharNet{};
  gLowerCaseFound = 0;
}

}  // namespace ocr
