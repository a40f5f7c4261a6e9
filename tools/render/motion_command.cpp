// zembra-render motion: sets up one TMotion the way the logos and the video
// do and prints its position after each step, one "X Y" line per step.
// --svg draws the path (and the area) as a polyline.

#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "common/args.h"
#include "common/output_file.h"
#include "render/commands.h"
#include "show/motion.h"
#include "show/size_limits.h"

namespace {

// Splits "A<sep>B<sep>..." into exactly count parts; false on any other form.
bool SplitList(const std::string& text, char sep, size_t count, std::vector<std::string>& parts) {
  // Cuts first and counts last, so empty parts stay in the list: "1,,3" gives "1", "" and "3" and
  // passes for a count of 3, and an empty text gives one empty part. Turning down an empty part is
  // left to whoever parses it.
  parts.clear();
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(sep, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    // After a trailing separator start equals text.size(): find then reports npos and substr gives
    // an empty part rather than throwing.
    start = end + 1;
  }
  return parts.size() == count;
}

// The whole text must be the number. std::stof throws both when it finds no number and when the
// value is out of float's range, and either becomes false here.
bool ParseFloat(const std::string& text, float& value) {
  if (text.empty()) return false;
  try {
    size_t used = 0;
    value = std::stof(text, &used);
    // stof stops quietly at the first character it cannot use: "1.5x" gives used = 3 against a
    // size of 4 and is refused.
    return used == text.size();
  } catch (const std::exception&) {
    return false;
  }
}

// A wrong number of parts leaves out untouched, but a part that fails to parse leaves it at full
// size with only the earlier values filled in, so out counts only after true.
template <typename T, typename Parse>
bool ParseList(const std::string& text, char sep, size_t count, Parse parse, std::vector<T>& out) {
  std::vector<std::string> parts;
  if (!SplitList(text, sep, count, parts)) return false;
  out.assign(count, T{});
  for (size_t i = 0; i < count; ++i) {
    if (!parse(parts[i], out[i])) return false;
  }
  return true;
}

// Leaves value alone on failure.
bool ParseFlag(const std::string& text, bool& value) {
  if (text == "0" || text == "1") {
    value = text == "1";
    return true;
  }
  return false;
}

// The view reaches a quarter of the area beyond it on every side, so a path that leaves the area
// somewhat still shows: 640 x 480 gives the viewBox "-160 -120 960 720".
bool WriteSvg(const std::string& path, int32_t areaWidth, int32_t areaHeight,
              const std::vector<std::pair<int32_t, int32_t>>& points) {
  outfile::TOutputFile out;
  std::string error;
  if (!out.Create(path, error)) return false;
  FILE* f = out.Stream();
  if (f == nullptr) return false;
  std::fprintf(f,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%d %d %d %d\">\n"
               "<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"gray\"/>\n"
               "<polyline fill=\"none\" stroke=\"blue\" points=\"",
               -areaWidth / 4, -areaHeight / 4, areaWidth + areaWidth / 2, areaHeight + areaHeight / 2,
               areaWidth, areaHeight);
  for (const auto& [x, y] : points) std::fprintf(f, "%d,%d ", x, y);
  std::fprintf(f, "\"/>\n</svg>\n");
  // Commit is reached only when the stream has recorded no error. The reason in error is dropped;
  // the caller reports just the path.
  return std::ferror(f) == 0 && out.Commit(0666, error, false);
}

}  // namespace

// Returns 0 for success and --help, 2 for a bad option and 1 when the SVG cannot be written.
// Options are all checked before the first step, so a bad one prints no positions.
int RunMotionCommand(int argc, char** argv) {
  CLI::App app{"Print the top-left corner of a moving object after each step."};
  app.name("zembra-render motion");
  // Kept as text so that the checks below can quote the value as typed; an optional one left empty
  // counts as not given.
  std::string mode, steps, area, object, radii, speeds, flags, line, svg;
  bool lineFirst = false;
  app.add_option("--mode", mode,
                 "motion mode: 1 bounce, 2 orbit, 3 ball, 4 Lissajous, 5 sweep, 6 glide (0 none)")
      ->required();
  app.add_option("--area", area, "area size WxH")->required();
  app.add_option("--object", object, "object size WxH")->required();
  app.add_option("--radii", radii, "SetRadii RX,RY");
  app.add_option("--speeds", speeds, "SetSpeeds S1,S2,S3 (floats)");
  app.add_option("--flags", flags, "SetFlags F1,F2,F3 (0 or 1)");
  app.add_option("--line", line, "SetLine A,B");
  app.add_flag("--line-first", lineFirst, "call SetLine before SetRadii (the video's order)");
  app.add_option("--steps", steps, "number of steps")->required();
  app.add_option("--svg", svg, "also draw the path into this SVG file");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help is a success; every other parse error is a usage error.
    return app.exit(e) == 0 ? 0 : 2;
  }

  // What the option takes, and the value it was given.
  auto bad = [](const std::string& takes, const std::string& value) {
    std::fprintf(stderr, "zembra-render motion: %s, not '%s'\n", takes.c_str(), value.c_str());
    return 2;
  };
  const std::string pair = " must be two whole numbers separated by ','";
  int64_t modeNumber = 0, stepCount = 0;
  if (!toolargs::ReadInteger(mode, mmNone, mmGlide, modeNumber)) {
    return bad(toolargs::RangeMessage("--mode", mmNone, mmGlide), mode);
  }
  if (!toolargs::ReadInteger(steps, 0, INT32_MAX, stepCount)) {
    return bad(toolargs::RangeMessage("--steps", 0, INT32_MAX), steps);
  }
  int32_t areaSize[2] = {0, 0}, objectSize[2] = {0, 0};
  // These stay empty when their option is absent, and the matching setter is then not called.
  std::vector<int64_t> radiiValues, lineValues;
  std::vector<float> speedValues;
  std::vector<bool> flagValues;
  if (!toolargs::ReadSize(area, kMaxDrawnSide, areaSize[0], areaSize[1])) {
    return bad(toolargs::SizeMessage("--area", kMaxDrawnSide), area);
  }
  if (!toolargs::ReadSize(object, kMaxDrawnSide, objectSize[0], objectSize[1])) {
    return bad(toolargs::SizeMessage("--object", kMaxDrawnSide), object);
  }
  // The limits are those of int32_t because the values are cast down to it for SetRadii and
  // SetLine.
  if (!radii.empty() && !toolargs::ReadNumberList(radii, INT32_MIN, INT32_MAX, 2, radiiValues)) {
    return bad("--radii" + pair, radii);
  }
  if (!line.empty() && !toolargs::ReadNumberList(line, INT32_MIN, INT32_MAX, 2, lineValues)) {
    return bad("--line" + pair, line);
  }
  if (!speeds.empty() &&
      !ParseList<float>(speeds, ',', 3, [](const std::string& t, float& v) { return ParseFloat(t, v); },
                        speedValues)) {
    return bad("--speeds must be three numbers separated by ','", speeds);
  }
  // Parsed by hand rather than through ParseList: an element of std::vector<bool> is a proxy
  // object, which cannot bind to ParseFlag's bool&.
  if (!flags.empty()) {
    std::vector<std::string> parts;
    if (!SplitList(flags, ',', 3, parts))
      return bad("--flags must be three of 0 and 1 separated by ','", flags);
    for (const std::string& p : parts) {
      bool v = false;
      if (!ParseFlag(p, v)) return bad("--flags must be three of 0 and 1 separated by ','", flags);
      flagValues.push_back(v);
    }
  }

  TMotion motion;
  motion.SetArea(areaSize[0], areaSize[1]);
  motion.SetObjectSize(objectSize[0], objectSize[1]);
  motion.SetMode(static_cast<int32_t>(modeNumber));
  auto setLine = [&] {
    if (!lineValues.empty())
      motion.SetLine(static_cast<int32_t>(lineValues[0]), static_cast<int32_t>(lineValues[1]));
  };
  // Just one of the two setLine calls runs: this one ahead of SetRadii, or the one after SetFlags.
  if (lineFirst) setLine();
  if (!radiiValues.empty()) {
    motion.SetRadii(static_cast<int32_t>(radiiValues[0]), static_cast<int32_t>(radiiValues[1]));
  }
  if (!speedValues.empty()) motion.SetSpeeds(speedValues[0], speedValues[1], speedValues[2]);
  if (!flagValues.empty()) motion.SetFlags(flagValues[0], flagValues[1], flagValues[2]);
  if (!lineFirst) setLine();

  std::vector<std::pair<int32_t, int32_t>> points;
  // The starting position is not printed, and 0 steps print nothing.
  for (int64_t i = 0; i < stepCount; ++i) {
    motion.Step();
    std::printf("%d %d\n", motion.X, motion.Y);
    if (!svg.empty()) points.emplace_back(motion.X, motion.Y);
  }
  // The positions are already on stdout by now, so a failure here costs only the drawing.
  if (!svg.empty() && !WriteSvg(svg, areaSize[0], areaSize[1], points)) {
    std::fprintf(stderr, "zembra-render motion: cannot write %s\n", svg.c_str());
    return 1;
  }
  return 0;
}
