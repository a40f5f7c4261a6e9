// zembra-render effect: runs one transition of TBgEffect headless and
// writes OutputBitmap after every step, so that authors can preview a
// transition and tests can compare its frames.
//
//   zembra-render effect --effect N --size WxH --source FILE
//       [--previous FILE|#RRGGBB] [--pos X,Y] [--step SX,SY] [--tiled]
//       [--moved] [--moved-hv] [--full-screen] [--bg-color #RRGGBB]
//       [--max-steps N] [--sheet FILE.png [--sheet-every K]] --out DIR
//   zembra-render effect --list
//
// The frames are DIR/step-00001.png, step-00002.png, ... (24-bit RGB). The
// last line printed is "steps N finished" when Step returned false on the
// N-th call, or "steps N unfinished" when --max-steps calls were made
// first. Pictures may be PNG or JPEG files (decoded by the engine's JPEG
// control, in true colour). Exit codes: 0 done, 1 a file could not be read
// or written, 2 bad arguments.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/args.h"
#include "common/output_file.h"
#include "common/font5x7.h"
#include "render/commands.h"
#include "render/png_io.h"
#include "show/JpgImg.h"
#include "show/bgeffect.h"
#include "show/effect_names.h"
#include "show/size_limits.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

namespace {

struct TEffectArgs {
  bool list = false;
  std::string effect;
  std::string size;
  std::string source;
  std::optional<std::string> previous;
  std::string pos = "0,0";
  std::string step = "4,4";
  bool tiled = false;
  bool moved = false;
  bool movedHV = false;
  bool fullScreen = false;
  std::string bgColor = "#000000";
  std::string maxSteps = "100000";
  std::optional<std::string> sheet;
  std::optional<std::string> sheetEvery;
  std::string transitionTime = "1000";
  std::string easing = "ease";
  std::string out;
};

// A usage error: the message is printed and the exit code is 2.
struct TUsageError {
  std::string message;
};

// A number of the option from min to max.
int64_t ReadNumber(const std::string& text, const char* option, int64_t min, int64_t max,
                   const char* unit = "") {
  int64_t value = 0;
  if (!toolargs::ReadInteger(text, min, max, value))
    throw TUsageError{toolargs::RangeMessage(option, min, max, unit)};
  return value;
}

// "A,B" into two integers.
void ReadPair(const std::string& text, const char* option, int& a, int& b) {
  std::vector<int64_t> pair;
  if (!toolargs::ReadNumberList(text, INT32_MIN, INT32_MAX, 2, pair)) {
    throw TUsageError{std::string(option) + " must be two whole numbers separated by ',', not '" + text +
                      "'"};
  }
  a = static_cast<int>(pair[0]);
  b = static_cast<int>(pair[1]);
}

// "#RRGGBB" into a colour (red + green * 256 + blue * 65536).
bool ParseColor(const std::string& text, TColor& color) {
  if (text.size() != 7 || text[0] != '#') return false;
  if (text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) return false;
  const unsigned long rgb = std::stoul(text.substr(1), nullptr, 16);
  color = RGBColor(static_cast<int>(rgb >> 16), static_cast<int>(rgb >> 8), static_cast<int>(rgb));
  return true;
}

// A PNG or JPEG file as a 24-bit bitmap.
void LoadPicture(TBitmap& bitmap, const std::string& fileName) {
  if (IsPngFile(fileName)) {
    LoadPng(bitmap, fileName);
    return;
  }
  TJPEGImage image(nullptr);
  image.SetNumOfColors(TNumOfColors::TrueColor);
  image.SetFileName(fileName);
  bitmap.Assign(image.Picture().Bitmap());
  bitmap.SetPixelFormat(pf24bit);
}

std::string StepFileName(const std::filesystem::path& dir, long long step) {
  char name[32];
  std::snprintf(name, sizeof name, "step-%05lld.png", step);
  return (dir / name).string();
}

// The contact sheet: small copies of the first, every k-th and the last
// step with their numbers, in rows of kColumns. Without a given k, k starts
// at 1 and doubles (keeping every other thumbnail) whenever more than
// kMaxTiles would be kept, so a transition of any length fits; with a
// given k, at most 4 * kMaxTiles tiles and the last step are kept.
class TContactSheet {
 public:
  static constexpr int kColumns = 6;
  static constexpr int kMaxTiles = 48;
  static constexpr int kThumbWidth = 160;
  static constexpr int kLabelHeight = 11;
  static constexpr int kGap = 4;

  TContactSheet(int frameW, int frameH, std::optional<int64_t> every)
      : fixedEvery_(every.has_value()), every_(every.value_or(1)) {
    thumbW_ = std::min(kThumbWidth, frameW);
    thumbH_ = std::max(1, static_cast<int>(static_cast<long long>(frameH) * thumbW_ / frameW));
  }

  // Called after every step with the step's number (from 1).
  void Add(const TBitmap& frame, long long step, bool last) {
    if (step != 1 && step % every_ != 0 && !last) return;
    if (!tiles_.empty() && tiles_.back().step == step) return;
    if (!fixedEvery_ && static_cast<int>(tiles_.size()) >= kMaxTiles) Thin();
    if (fixedEvery_ && static_cast<int>(tiles_.size()) >= kMaxTiles * 4 && !last) return;
    Tile tile{step, std::make_unique<TBitmap>()};
    tile.thumb->SetSize(thumbW_, thumbH_);
    tile.thumb->Canvas().StretchDraw(Rect(0, 0, thumbW_, thumbH_), frame);
    tiles_.push_back(std::move(tile));
  }

  void Save(const std::string& fileName) const {
    const int count = static_cast<int>(tiles_.size());
    const int columns = std::min(kColumns, std::max(1, count));
    const int rows = (count + columns - 1) / columns;
    const int cellW = thumbW_ + kGap, cellH = thumbH_ + kLabelHeight + kGap;
    TBitmap sheet;
    sheet.Canvas().Brush().SetColor(RGBColor(0x40, 0x40, 0x40));
    sheet.SetSize(kGap + columns * cellW, kGap + std::max(1, rows) * cellH);
    for (int i = 0; i < count; ++i) {
      const int x = kGap + (i % columns) * cellW;
      const int y = kGap + (i / columns) * cellH;
      DrawNumber(sheet, x, y + 2, tiles_[i].step);
      sheet.Canvas().Draw(x, y + kLabelHeight, *tiles_[i].thumb, cmSrcCopy);
    }
    SavePng(sheet, fileName);
  }

 private:
  struct Tile {
    long long step;
    std::unique_ptr<TBitmap> thumb;
  };

  // Keeps the first step and those whose number is a multiple of twice the
  // current k.
  void Thin() {
    every_ *= 2;
    std::vector<Tile> kept;
    for (Tile& t : tiles_)
      if (t.step == 1 || t.step % every_ == 0) kept.push_back(std::move(t));
    tiles_ = std::move(kept);
  }

  static void DrawNumber(TBitmap& sheet, int x, int y, long long number) {
    const std::string text = std::to_string(number);
    for (char ch : text) {
      if (const demo::Glyph* g = demo::FindGlyph(ch)) {
        for (int row = 0; row < 7; ++row)
          for (int col = 0; col < 5; ++col)
            if ((g->rows[row] >> (4 - col)) & 1) sheet.SetPixel(x + col, y + row, clWhite);
      }
      x += 6;
    }
  }

  bool fixedEvery_;
  long long every_;
  int thumbW_ = 1;
  int thumbH_ = 1;
  std::vector<Tile> tiles_;
};

int ListEffects() {
  for (int n = 1; n <= kEffectCount; ++n) {
    const std::string_view name = EffectName(n);
    std::printf("%2d %.*s\n", n, static_cast<int>(name.size()), name.data());
  }
  return 0;
}

int RunEffect(const TEffectArgs& args) {
  // A number (0 draws nothing and never finishes) or a name.
  int64_t effect = 0;
  if (args.effect.find_first_not_of("0123456789") == std::string::npos) {
    if (!toolargs::ReadInteger(args.effect, 0, kEffectCount, effect))
      throw TUsageError{toolargs::RangeMessage("--effect", 0, kEffectCount) + " or an effect's name"};
  } else {
    effect = EffectNumber(args.effect);
    if (effect == 0) throw TUsageError{"--effect: no effect is called '" + args.effect + "'"};
  }
  int width = 0, height = 0, posX = 0, posY = 0, stepX = 0, stepY = 0;
  if (!toolargs::ReadSize(args.size, kMaxDrawnSide, width, height))
    throw TUsageError{toolargs::SizeMessage("--size", kMaxDrawnSide)};
  ReadPair(args.pos, "--pos", posX, posY);
  ReadPair(args.step, "--step", stepX, stepY);
  TColor bgColor = clBlack;
  if (!ParseColor(args.bgColor, bgColor)) throw TUsageError{"--bg-color: expected #RRGGBB"};
  const int64_t maxSteps = ReadNumber(args.maxSteps, "--max-steps", 0, INT64_MAX);
  std::optional<int64_t> sheetEvery;
  if (args.sheetEvery) sheetEvery = ReadNumber(*args.sheetEvery, "--sheet-every", 1, INT32_MAX);
  const auto transitionTime = static_cast<int>(ReadNumber(args.transitionTime, "--time", 0, 65535, "ms"));
  // No step and no sheet is written over a picture the effect reads.
  const std::vector<outfile::TInput> inputs = outfile::IdentifyInputs({args.source, args.previous.value_or("")});
  if (args.sheet) {
    const std::string refused = outfile::CheckTarget(*args.sheet, inputs);
    if (!refused.empty()) throw TUsageError{"--sheet " + refused};
  }
  if (args.easing != "ease" && args.easing != "linear" && args.easing != "ease-in" && args.easing != "ease-out")
    throw TUsageError{"--easing: must be ease, linear, ease-in or ease-out"};

  TBgEffect fx(nullptr);
  fx.SetHeight(height);
  fx.SetWidth(width);
  if (args.previous) {
    TColor previousColor = clBlack;
    TCanvas& previous = fx.PreviousBitmap().Canvas();
    if (ParseColor(*args.previous, previousColor)) {
      previous.Brush().SetColor(previousColor);
      previous.FillRect(Rect(0, 0, width, height));
    } else {
      TBitmap picture;
      LoadPicture(picture, *args.previous);
      previous.Draw(0, 0, picture, cmSrcCopy);
    }
  }
  LoadPicture(fx.SourceBitmap(), args.source);
  fx.SetEffectType(static_cast<int>(effect));
  fx.SetStepX(stepX);
  fx.SetStepY(stepY);
  fx.SetPosX(posX);
  fx.SetPosY(posY);
  fx.SetTiled(args.tiled);
  fx.SetMoved(args.moved);
  fx.SetMovedHV(args.movedHV);
  fx.SetFullScreen(args.fullScreen);
  fx.SetBgColor(bgColor);
  fx.SetTransitionTime(transitionTime);
  fx.SetEasing(ParseEasing(args.easing));

  const std::filesystem::path dir(args.out);
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (!std::filesystem::is_directory(dir))
    throw EFCreateError(FormatText(vcltext::kFCreateError, args.out));

  std::unique_ptr<TContactSheet> sheet;
  if (args.sheet) sheet = std::make_unique<TContactSheet>(width, height, sheetEvery);
  long long steps = 0;
  bool finished = false;
  while (!finished && steps < maxSteps) {
    finished = !fx.Step();
    ++steps;
    const std::string step = StepFileName(dir, steps);
    const std::string refused = outfile::CheckTarget(step, inputs);
    if (!refused.empty()) throw TUsageError{"--out " + refused};
    SavePng(fx.OutputBitmap(), step);
    if (sheet) sheet->Add(fx.OutputBitmap(), steps, finished || steps == maxSteps);
  }
  if (sheet) {
    sheet->Save(*args.sheet);
    std::printf("sheet %s\n", args.sheet->c_str());
  }
  std::printf("steps %lld %s\n", steps, finished ? "finished" : "unfinished");
  return 0;
}

}  // namespace

int RunEffectCommand(int argc, char** argv) {
  CLI::App app{"Runs one transition effect and writes OutputBitmap after every step.",
               "zembra-render effect"};
  TEffectArgs args;
  app.add_flag("--list", args.list, "print the effect numbers with their names");
  app.add_option("--effect", args.effect, "effect number 1..62 (or its name)");
  app.add_option("--size", args.size, "frame size WxH");
  app.add_option("--source", args.source, "the new picture (PNG or JPEG)");
  app.add_option("--previous", args.previous,
                 "the old frame: a picture drawn at 0,0 over white, or a colour #RRGGBB");
  app.add_option("--pos", args.pos, "picture position X,Y (PosX, PosY)")->capture_default_str();
  app.add_option("--step", args.step, "StepX,StepY")->capture_default_str();
  app.add_flag("--tiled", args.tiled, "Tiled");
  app.add_flag("--moved", args.moved, "Moved");
  app.add_flag("--moved-hv", args.movedHV, "MovedHV");
  app.add_flag("--full-screen", args.fullScreen, "FullScreen");
  app.add_option("--bg-color", args.bgColor, "BgColor #RRGGBB")->capture_default_str();
  app.add_option("--max-steps", args.maxSteps, "stop after this many calls of Step")
      ->capture_default_str();
  app.add_option("--time", args.transitionTime, "length of a blended effect (40 and up) in ms")
      ->capture_default_str();
  app.add_option("--easing", args.easing, "easing of a blended effect: ease, linear, ease-in, ease-out")
      ->capture_default_str();
  app.add_option("--sheet", args.sheet, "also write a contact sheet of the steps (PNG)");
  app.add_option("--sheet-every", args.sheetEvery,
                 "put every K-th step on the sheet (default: as many as fit)");
  app.add_option("--out", args.out, "directory for step-00001.png, ...");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  if (args.list) return ListEffects();
  try {
    if (args.effect.empty() || args.size.empty() || args.source.empty() || args.out.empty())
      throw TUsageError{"--effect, --size, --source and --out are required (or --list)"};
    return RunEffect(args);
  } catch (const TUsageError& e) {
    std::fprintf(stderr, "zembra-render effect: %s\n", e.message.c_str());
    return 2;
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
}
