// fonts.h: which fonts of this system train the networks and which are
// kept out of training to measure them.
#pragma once
#include <string>
#include <vector>

namespace fonts {

// Single-stroke Hershey fonts (hand and stencil lettering) and outline
// fonts, among them osifont, an ISO 3098 lettering font.
inline const std::vector<std::string> kTraining = {
    "hershey:futural",
    "hershey:futuram",
    "hershey:rowmans",
    "hershey:timesr",
    "/usr/share/fonts/truetype/osifont/osifont.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf",
};

// Bold, light, oblique and monospaced cuts of further sans-serif families
// (drawmill-nets trainset --wide). None is a cut of a held-out font: no
// Liberation Sans, no Nimbus Sans Narrow, no other weight of Roman Duplex.
inline const std::vector<std::string> kMoreTraining = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansMono-Bold.ttf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf",
    "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf",
};

// Never seen in training.
inline const std::vector<std::string> kHeldOut = {
    "hershey:rowmand",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Regular.otf",
};

}  // namespace fonts
