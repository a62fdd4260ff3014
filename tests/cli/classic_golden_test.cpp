// The classic route, pinned: with `--classic` drawmill-cli must write the
// same DXF, byte for byte, as the engine did before the refinement stages
// and the speed work existed. Every route of the run driver is covered
// (normal, outline, scanline, sketch; OCR and polylines) on real drawings
// and on synthetic sheets. A change of any of these hashes is a change of
// what classic mode writes: find the cause, never update a hash to match.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "support/scripted_test.h"

namespace {

// FNV-1a, 64 bits: enough to tell two DXF files apart.
uint64_t Fnv1a(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}


enum class From { Samples, Testdata, Fixtures };

struct GoldenCase {
  const char* why;
  From from;
  const char* input;
  const char* options;  // after --classic --quiet --force
  uint64_t hash;        // FNV-1a of the DXF
  std::size_t size;     // its length in bytes
};

// clang-format off
constexpr GoldenCase kGolden[] = {
  {"bundled schematic, architectural", From::Samples, "schematic.bmp", "--preset arch", 0x9831f34e585d3b14ull, 74303},
  {"hand-drawn circuit, electrical", From::Testdata, "fax_ccitt/CCITT_2.TIF", "--preset elec", 0x50e512cea1b09907ull, 73135},
  {"circuit with text and polylines", From::Testdata, "fax_ccitt/CCITT_2.TIF", "--preset elec --ocr --poly", 0x3aa3074b08df1781ull, 65128},
  {"technical page, outline route", From::Testdata, "fax_ccitt/CCITT_5.TIF", "--preset outline", 0xc335fb3013c2abbbull, 1147719},
  {"graph-paper plot, scanline route", From::Testdata, "fax_ccitt/CCITT_6.TIF", "--preset scanline", 0x1be5289507d46a98ull, 1592753},
  {"ruled form, user preset", From::Testdata, "fax_ccitt/CCITT_3.TIF", "--preset user", 0x2ed96447b3bdbb8bull, 426929},
  {"part drawing, mechanical", From::Testdata, "mechanical/edocr2_halter_1bit.tif", "--preset mech", 0xe8b48a0ae11b7e2cull, 117224},
  {"GEM IMG table with text", From::Testdata, "formats_gem/toswin2_table.img", "--preset arch --ocr", 0xa6783c033d00e6ebull, 14947},
  {"PCX signature, sketch route", From::Testdata, "formats_pcx/pil184.pcx", "--preset sketch", 0x0e8bbde5d45caea3ull, 7577},
  {"synthetic architectural sheet", From::Fixtures, "arch-a4-200-clean.tif", "--preset arch", 0x928e744fc0a1de6cull, 51968},
  {"synthetic CNC profile", From::Fixtures, "cnc-a4-200-clean.tif", "--preset cnc", 0xa9c0a9305831c76eull, 8232},
  {"synthetic map", From::Fixtures, "map-a4-200-clean.tif", "--preset map", 0xe4cbf1bfcd0347f6ull, 44426},
  {"synthetic sketch", From::Fixtures, "sketch-a4-200-clean.tif", "--preset sketch", 0xd1963fb42328d00bull, 17144},
  {"synthetic mechanical scan", From::Fixtures, "mech-a4-300-scan1.tif", "--preset mech", 0x87a1a50c19489ccbull, 81487},
  {"synthetic electrical scan", From::Fixtures, "elec-a4-300-scan1.tif", "--preset elec", 0x4af892c2d2890c89ull, 74669},
};
// clang-format on

class ClassicGolden : public testsupport::ScriptedTest {};

TEST_F(ClassicGolden, ClassicRouteWritesTheSameDxf) {
  ASSERT_EQ(::access(DRAWMILL_CLI, X_OK), 0) << "build drawmill-cli first: " << DRAWMILL_CLI;
  const std::string out = testsupport::ScratchDir() + "/golden.dxf";
  for (const auto& c : kGolden) {
    SCOPED_TRACE(c.why);
    std::string in = c.from == From::Samples    ? testsupport::DataFile(std::string("samples/") + c.input)
                     : c.from == From::Testdata ? testsupport::TestData(c.input)
                                                : testsupport::Fixture(std::string("classic/") + c.input);
    std::string command = std::string(DRAWMILL_CLI) + " convert --classic --quiet --force " +
                          c.options + " '" + in + "' '" + out + "' >/dev/null 2>&1";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
    const std::string dxf = testsupport::ReadFileBytes(out);
    char got[64];
    std::snprintf(got, sizeof got, "0x%016" PRIx64 "ull, %zu", Fnv1a(dxf), dxf.size());
    EXPECT_EQ(Fnv1a(dxf), c.hash) << "got " << got;
    EXPECT_EQ(dxf.size(), c.size) << "got " << got;
  }
}

}  // namespace
