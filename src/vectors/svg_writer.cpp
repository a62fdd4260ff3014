// svg_writer.cpp: the DXF read back as shapes, and the SVG of them (see
// svg_writer.h).
#include "vectors/svg_writer.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "common/files.h"
#include "common/text.h"
#include "platform/platform.h"
#include "vectors/dxf_writer.h"

namespace vectors {
namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;

// Cuts blanks and a CR from the end and blanks from the front, so a padded group code line such as
// "  10" with a CR after it gives "10". A line of nothing but blanks becomes empty.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t at = 0;
  while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  return s.substr(at);
}

// The values of one entity, the first of each group code.
struct Values {
  std::map<int, std::string> byCode;
  double Number(int code) const {
    auto it = byCode.find(code);
    // An absent code counts as 0, while a value that is there but does not parse gives NaN. The
    // two cases stay apart, and Canvas::Segment in preview.cpp skips a segment with such an end.
    if (it == byCode.end()) return 0;
    return common::ParseDouble(it->second).value_or(NAN);
  }
};

// Adds the entity `name` with values `v`; `polyline` is the index of the
// open POLYLINE that VERTEX entities extend, -1 when none is open.
void Finish(const std::string& name, const Values& v, DxfDrawing& d, long& polyline) {
  DxfShape s;
  if (name == "VERTEX") {
    // A vertex makes no shape of its own: it extends the shape at index `polyline`, and is dropped
    // when no polyline is open.
    if (polyline >= 0) d.shapes[std::size_t(polyline)].points.emplace_back(v.Number(10), v.Number(20));
    return;
  }
  if (name == "SEQEND") {
    polyline = -1;
    return;
  }
  if (name == "LINE") {
    s.kind = DxfShape::Line;
    s.points = {{v.Number(10), v.Number(20)}, {v.Number(11), v.Number(21)}};
  } else if (name == "CIRCLE" || name == "ARC") {
    s.kind = name == "ARC" ? DxfShape::Arc : DxfShape::Circle;
    s.points = {{v.Number(10), v.Number(20)}};
    s.radius = v.Number(40);
    s.startAngle = v.Number(50);
    s.endAngle = v.Number(51);
  } else if (name == "POLYLINE") {
    // The points stay empty here, as the entity's own 10 and 20 are not used; the VERTEX entities
    // that follow supply them.
    s.kind = DxfShape::Polyline;
  } else if (name == "POINT") {
    s.kind = DxfShape::Point;
    s.points = {{v.Number(10), v.Number(20)}};
  } else if (name == "TEXT") {
    s.kind = DxfShape::Text;
    s.points = {{v.Number(10), v.Number(20)}};
    s.height = v.Number(40);
    s.angle = v.Number(50);
    auto it = v.byCode.find(1);
    if (it != v.byCode.end()) s.text = it->second;
  } else {
    return;
  }
  d.shapes.push_back(std::move(s));
  // Storing any entity but a POLYLINE closes the open one, even without a SEQEND, whereas an
  // unknown entity has returned above and leaves it open. With three shapes stored before it, a
  // new POLYLINE gets index 3.
  polyline = name == "POLYLINE" ? long(d.shapes.size()) - 1 : -1;
}

std::string Xml(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters other than tab are dropped, since XML 1.0 forbids nearly all of them.
        // The cast matters where char is signed: a byte such as 0xC3 would compare as negative and
        // be lost.
        if (uint8_t(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

std::string N(double v) { return common::FormatC("%.6g", v); }

}  // namespace

int ReadDxfShapes(const std::string& path, DxfDrawing& d) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kPictureFailed;
  // Emptied only once the file is open, so a failed open leaves the caller's drawing as it was. A
  // bad group code further on returns failure with the shapes read so far still in `d`.
  d = DxfDrawing{};
  std::string codeLine, value, section, name, headerVariable;
  Values values;
  long polyline = -1;
  while (std::getline(in, codeLine) && std::getline(in, value)) {
    auto code = common::ParseInt(Trimmed(codeLine));
    if (!code) return kPictureFailed;
    // Code 1 is the text of a TEXT entity, whose leading and trailing blanks count, so only the CR
    // goes: the comparison yields 1 or 0 characters to cut. Other values are trimmed on both
    // sides.
    value = *code == 1 ? value.substr(0, value.size() - (!value.empty() && value.back() == '\r'))
                       : Trimmed(value);
    if (*code == 0) {
      // An entity's values follow its name, so it is complete only when the next code 0 arrives.
      // It must be stored here, before `values` and `name` are replaced; ENDSEC flushes the last
      // one in the same way. Entities of other sections are passed over.
      if (section == "ENTITIES" && !name.empty()) Finish(name, values, d, polyline);
      values = Values{};
      name = value;
      if (value == "ENDSEC") section.clear(), name.clear();
      continue;
    }
    if (name == "SECTION" && *code == 2) {
      section = value;
      // With the name cleared, a later code 2 in the section is an ordinary value and cannot
      // rename the section.
      name.clear();
      continue;
    }
    if (section == "HEADER") {
      // Code 9 names a header variable and the pairs after it hold its value, so a 10 or 20 counts
      // only while $EXTMAX is the current variable.
      if (*code == 9) headerVariable = value;
      else if (headerVariable == "$EXTMAX" && *code == 10) d.extentX = common::ParseDouble(value).value_or(0);
      else if (headerVariable == "$EXTMAX" && *code == 20) d.extentY = common::ParseDouble(value).value_or(0);
      continue;
    }
    // emplace does not overwrite, which is what keeps the first value when a code repeats within
    // an entity.
    values.byCode.emplace(*code, value);
  }
  return kPictureOk;
}

int WriteSvg(const DxfDrawing& d, const std::string& path) {
  const double w = d.extentX, h = d.extentY;
  auto x = [](double v) { return N(v); };
  auto y = [h](double v) { return N(h - v); };  // drawing units are y up, SVG y down
  std::ostringstream s;
  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << N(w)
    << "\" height=\"" << N(h) << "\" viewBox=\"0 0 " << N(w) << " " << N(h) << "\">\n"
    << "<g fill=\"none\" stroke-width=\"1\" stroke-linecap=\"round\">\n";
  for (const DxfShape& e : d.shapes) {
    const std::string colour = common::FormatC("#%06X", kKindColours[e.kind]);
    switch (e.kind) {
      case DxfShape::Line:
        s << "<line x1=\"" << x(e.points[0].first) << "\" y1=\"" << y(e.points[0].second)
          << "\" x2=\"" << x(e.points[1].first) << "\" y2=\"" << y(e.points[1].second)
          << "\" stroke=\"" << colour << "\"/>\n";
        break;
      case DxfShape::Circle:
        s << "<circle cx=\"" << x(e.points[0].first) << "\" cy=\"" << y(e.points[0].second)
          << "\" r=\"" << N(e.radius) << "\" stroke=\"" << colour << "\"/>\n";
        break;
      case DxfShape::Arc: {
        // Counter-clockwise from the start angle in y-up units: with y
        // turned down that is the negative sweep direction of SVG (flag 0).
        const double cx = e.points[0].first, cy = e.points[0].second, r = e.radius;
        // Used only for the large-arc flag; the end points come from the angles themselves. From
        // 350 to 10 degrees fmod gives -340, so the sweep is 20 and the flag 0; from 0 to 270 it
        // is 270 and the flag 1.
        double sweep = std::fmod(e.endAngle - e.startAngle, 360.0);
        if (sweep <= 0) sweep += 360;
        const double a0 = e.startAngle * kRadiansPerDegree, a1 = e.endAngle * kRadiansPerDegree;
        s << "<path d=\"M " << x(cx + r * std::cos(a0)) << " " << y(cy + r * std::sin(a0))
          << " A " << N(r) << " " << N(r) << " 0 " << (sweep > 180 ? 1 : 0) << " 0 "
          << x(cx + r * std::cos(a1)) << " " << y(cy + r * std::sin(a1)) << "\" stroke=\""
          << colour << "\"/>\n";
        break;
      }
      case DxfShape::Polyline: {
        s << "<polyline points=\"";
        for (std::size_t k = 0; k < e.points.size(); ++k)
          s << (k ? " " : "") << x(e.points[k].first) << "," << y(e.points[k].second);
        s << "\" stroke=\"" << colour << "\"/>\n";
        break;
      }
      case DxfShape::Point:
        // The group sets fill to none and no stroke colour, so the dot needs a fill of its own to
        // be visible.
        s << "<circle cx=\"" << x(e.points[0].first) << "\" cy=\"" << y(e.points[0].second)
          << "\" r=\"1\" fill=\"" << colour << "\"/>\n";
        break;
      case DxfShape::Text:
        // The insertion point is the left end of the baseline; DXF angles
        // turn counter-clockwise, SVG rotations clockwise.
        s << "<text x=\"" << x(e.points[0].first) << "\" y=\"" << y(e.points[0].second)
          << "\" font-size=\"" << N(e.height) << "\" font-family=\"sans-serif\" fill=\"" << colour
          << "\" transform=\"rotate(" << N(-e.angle) << " " << x(e.points[0].first) << " "
          << y(e.points[0].second) << ")\">" << Xml(e.text) << "</text>\n";
        break;
    }
  }
  s << "</g>\n</svg>\n";
  common::SaveFile out;
  // Commit is reached only after Open and Put have both succeeded.
  if (!out.Open(path, true) || !out.Put(s.str()) || !out.Commit()) return kPictureFailed;
  return kPictureOk;
}

int DrawingAsDxfShapes(DxfDrawing& d) {
  const std::string dxf = platform::PrivateTempDir() + "/picture.dxf";
  const bool skip = gSkipOverwriteQuestion;
  // The caller's setting is put back right after the save, whether or not that worked. When the
  // save fails nothing is read and `d` stays unchanged; the temporary file is removed in either
  // case.
  gSkipOverwriteQuestion = true;
  const int saved = SaveVectorFile(dxf);
  gSkipOverwriteQuestion = skip;
  const int read = saved == kDxfOk ? ReadDxfShapes(dxf, d) : kPictureFailed;
  std::remove(dxf.c_str());
  return read;
}

}  // namespace vectors
