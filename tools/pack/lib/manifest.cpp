/*
 * Turns a show's TOML manifest into the settings and files of a package. ReadManifest and
 * ReadManifestText parse the text and pass the document to ReadDocument, which opens the top-level
 * tables, reads [show] for its switches and defaults, checks the caption and clock texts, and then
 * lets one Read function per element feed the PackageWriter. PictureDefaults carries the show-wide
 * choices to the start-up picture and the backgrounds; Source holds what the tables share, such as
 * the folder, the conversion options and the music's length. The order of the calls matters,
 * because files go in package order and a setting written later replaces an earlier one.
 */
#include "pack/lib/manifest.h"

#include <toml++/toml.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include "pack/lib/code_page.h"
#include "pack/lib/dialog_picture.h"
#include "pack/lib/jpeg_info.h"
#include "pack/lib/manifest_table.h"
#include "pack/lib/media_check.h"
#include "pack/lib/picture_import.h"
#include "pack/lib/picture_prefetch.h"
#include "pack/lib/suggest.h"
#include "pack/lib/text_package.h"
#include "pack/lib/caption_template.h"
#include "show/bgfit.h"
#include "show/bgpace.h"
#include "show/effect_names.h"
#include "show/format/effect_number.h"
#include "show/format/keys.h"
#include "show/show_keys.h"
#include "show/size_limits.h"
#include "vcl/SysUtils.h"

namespace {

using manifest::FileNameOf;
using manifest::HasPlainExtension;
using manifest::kMotionNames;
using manifest::MediaKind;
using manifest::Source;
using manifest::Table;

// The pause after a track is whole seconds; the engine waits that times
// 1000 plus kTrackGapMs, which must stay within a timer interval.
constexpr int64_t kMaxPauseMs = (kMaxTimerInterval - kTrackGapMs) / 1000 * 1000;

// The clip's type for the engine's "VideoType" when it is not AVI (the
// engine's default): ".mp4", ".webm", ...; empty for AVI and for names the
// engine could not use.
std::string ClipType(const std::string& name) {
  // The rfind below counts on this test having turned away names without a dot, since substr at
  // npos throws. AnsiSameText ignores case, so "clip.AVI" gives the empty string just as
  // "clip.avi" does.
  if (!HasPlainExtension(name)) return std::string();
  const std::string extension = name.substr(name.rfind('.'));
  return AnsiSameText(extension, ".avi") ? std::string() : extension;
}

// A manifest is text for people; one larger than this is no manifest.
constexpr int64_t kMaxManifestBytes = 16 << 20;

const char* Bool(bool value) { return value ? "true" : "false"; }
std::string Num(int64_t value) { return std::to_string(value); }

// The show-wide defaults of the pictures' fit and pace, and the screen the
// pace is worked out for.
struct PictureDefaults {
  // An empty optional means that [show] did not set the key. That is kept apart from a set value
  // so that a picture with no fit, pan or easing from either place gets no such setting at all.
  std::optional<std::string> fit;
  std::optional<int32_t> transitionTime;
  std::optional<std::string> easing;
  std::optional<std::string> panZoom;
  std::optional<std::string> fill;
  int32_t screenWidth = 1920;
  int32_t screenHeight = 1080;
  // The show's caption template (empty: none) and how captions look.
  std::string caption;
  TextLook captionLook;
};

// A colour as [red, green, blue] or "#rrggbb"; fallback when absent.
int32_t ReadColor(Table& t, std::string_view key, int32_t fallback) {
  // Both spellings give the same number, with red in the lowest byte and blue in the third:
  // "#ff8000" is parsed as 0xFF8000 and turned round to 0x0080FF, and [255, 128, 0] is put
  // together as 255 + 128 * 256, again 0x0080FF.
  const toml::node* node = t.Get(key);
  if (node == nullptr) return fallback;
  if (node->is_string()) {
    const std::string& text = node->as_string()->get();
    int32_t value = 0;
    // The leading $ makes TryStrToInt read hexadecimal digits. The length test comes first, so at
    // most six digits are read and the value fits an int32_t.
    if (text.size() == 7 && text[0] == '#' && TryStrToInt("$" + text.substr(1), value)) {
      return ((value >> 16) & 0xFF) | (value & 0xFF00) | ((value & 0xFF) << 16);
    }
    t.Fail(key, "must be \"#rrggbb\" or [red, green, blue]");
  }
  const std::vector<int32_t> rgb = t.Numbers(key, {0, 0, 0}, 0, 255);
  return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
}

// A number with or without a fraction, within min..max.
double ReadReal(Table& t, std::string_view key, double fallback, double min, double max) {
  const toml::node* node = t.Get(key);
  if (node == nullptr) return fallback;
  // The conversion below treats the node as an integer or a floating-point number without a
  // further test, so it depends on Fail throwing and not returning. Other checks in this code lean
  // on Fail in the same way.
  if (!node->is_number()) t.Fail(key, "must be a number");
  const double value = node->is_integer() ? static_cast<double>(node->as_integer()->get())
                                          : node->as_floating_point()->get();
  // The test is written as a negated "inside the range" because TOML allows nan: each comparison
  // with it is false, so this form refuses it, where "below min or above max" would let it
  // through.
  if (!(value >= min && value <= max)) t.Fail(key, "must lie within " + Num(static_cast<int64_t>(min)) + ".." +
                                                    Num(static_cast<int64_t>(max)));
  return value;
}

// caption_style or [clock]: where the text stands and how it looks.
TextLook ReadTextLook(Table& t, TextLook look) {
  // look comes in holding the defaults, and a key that is absent leaves its field as it was. That
  // is how the clock can start from another corner and size than the captions while sharing this
  // function.
  if (std::optional<std::string> corner = t.Text("corner")) {
    if (*corner != "bottom-left" && *corner != "bottom-right" && *corner != "top-left" && *corner != "top-right")
      t.Fail("corner", "must be \"bottom-left\", \"bottom-right\", \"top-left\" or \"top-right\"");
    look.corner = *corner;
  }
  look.style.sizePercent = ReadReal(t, "size", look.style.sizePercent, 0.5, 25);
  look.color = ReadColor(t, "color", look.color);
  look.haloColor = ReadColor(t, "halo_color", look.haloColor);
  const bool outline = t.Flag("outline", look.style.halo == TextHalo::kOutline);
  const bool shadow = t.Flag("shadow", false);
  // An outline that comes from the default gives way to shadow = true. Only an outline written in
  // the same table conflicts with a shadow, hence the Has test. When both end up false, the text
  // gets no halo.
  if (outline && shadow && t.Has("outline")) t.Fail("shadow", "choose an outline or a shadow, not both");
  look.style.halo = shadow ? TextHalo::kShadow : outline ? TextHalo::kOutline : TextHalo::kNone;
  if (std::optional<std::string> font = t.Text("font")) {
    if (font->empty()) t.Fail("font", "must name a font, like \"Sans\"");
    look.style.font = *font;
  }
  look.style.maxWidthPercent = ReadReal(t, "max_width", look.style.maxWidthPercent, 1, 100);
  look.drift = t.Flag("drift", look.drift);
  return look;
}

// The picture's caption from its own data; empty when it has none.
std::string PictureCaption(Table& t, const std::string& full, const std::string& caption, int n, int count) {
  // The metadata is read from the picture file named in the manifest, not from the bytes that
  // ReadBackgrounds puts into the package. So full must already be a path that can be opened from
  // the current folder.
  CaptionFields fields;
  try {
    fields.photo = ReadPhotoMetadata(ReadRegularFile(full, kMaxPackageEnd));
  } catch (const PackError& e) {
    t.Fail("picture", e.what());
  }
  const size_t slash = full.find_last_of('/');
  const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  // Cuts the last extension: "rome.2.jpg" gives "rome.2". A name whose last dot is its first
  // character, such as ".hidden", stays whole instead of becoming empty, and so does a name
  // without a dot, where npos takes everything.
  fields.file = name.substr(0, name.find_last_of('.') == 0 ? name.size() : name.find_last_of('.'));
  const std::string dir = slash == std::string::npos ? std::string(".") : full.substr(0, slash);
  const size_t up = dir.find_last_of('/');
  // The name of the innermost folder: "/photos/rome/a.jpg" gives "rome". A path with no slash
  // gives ".", and a file directly under the root gives an empty name.
  fields.folder = up == std::string::npos ? dir : dir.substr(up + 1);
  // n counts from 0 in the code, while the caption counts from 1, so the last picture shows n
  // equal to count.
  fields.n = n + 1;
  fields.count = count;
  try {
    return FormatCaption(caption, fields);
  } catch (const CaptionTemplateError& e) {
    t.Fail("caption", e.what());
  }
}

// The step of picture n's transition: "step" as given, or worked out from
// "transition_time" for its effect on the reference screen. Nothing is
// written when neither is set, or for an effect that takes no plain step.
void WritePace(Table& t, PackageWriter& w, int64_t n, const PictureDefaults& defaults,
               const std::vector<uint8_t>& jpeg, TBgFit fit, int effect, const std::vector<int32_t>& offset,
               bool fullScreen, bool tiled) {
  // Read through Get, so that a misspelt key's suggestions include it.
  const bool hasStep = t.Get("step") != nullptr;
  // This is the picture's own time. The show-wide one is filled in further down, after the step
  // has been dealt with, so a picture's step does not clash with a transition_time set in [show].
  std::optional<int32_t> time = t.Number("transition_time", 0, kMaxTimerInterval);
  if (hasStep && time) t.Fail("step", "give either step or transition_time, not both");
  if (hasStep) {
    const toml::node* node = t.Get("step");
    // A single number stands for both directions: step = 4 writes 4 for X and 4 for Y, while step
    // = [4, 2] writes them apart.
    const std::vector<int32_t> step =
        node->is_array() ? t.Numbers("step", {0, 0}, 1, 65535) : std::vector<int32_t>(2, t.Number("step", 1, 65535).value());
    w.AddSetting(IndexedKey(format::key::BgStepX, n), Num(step[0]));
    w.AddSetting(IndexedKey(format::key::BgStepY, n), Num(step[1]));
    // An explicit step ends the matter: neither the show-wide transition_time nor a BgTransitionMs
    // setting is used for this picture.
    return;
  }
  if (!time) time = defaults.transitionTime;
  // The time itself, for engines that work the step out for their window;
  // the blended effects take nothing else.
  if (time) w.AddSetting(IndexedKey(format::key::BgTransitionMs, n), Num(*time));
  if (!time || !UsesPlainStep(effect)) return;
  // Past this point the picture's real size is needed, so a JPEG whose header gives none is
  // refused here. With an explicit step, without a time, or with an effect that takes no plain
  // step, the size is not looked at.
  const std::optional<JpegSize> size = ReadJpegSize(jpeg);
  if (!size) t.Fail("picture", "its size cannot be read, so no step can be worked out for transition_time");
  const TFitSize fitted = FitSize(size->width, size->height, defaults.screenWidth, defaults.screenHeight, fit);
  TEffectGeometry g;
  g.FrameWidth = defaults.screenWidth;
  g.FrameHeight = defaults.screenHeight;
  // A full-screen or tiled picture is treated as covering the whole reference screen. Otherwise
  // the region is the picture as fitted, and its position matters to the step as well.
  if (fullScreen || tiled) {
    g.RegionWidth = g.FrameWidth;
    g.RegionHeight = g.FrameHeight;
  } else {
    g.RegionWidth = fitted.Width;
    g.RegionHeight = fitted.Height;
    // Centres the fitted picture and moves it by twice the offset: on a screen 1920 wide, a
    // picture 1600 wide with offset 10 starts at 960 - 800 + 20 = 180.
    g.PosX = g.FrameWidth / 2 - fitted.Width / 2 + 2 * offset[0];
    g.PosY = g.FrameHeight / 2 - fitted.Height / 2 + 2 * offset[1];
  }
  const int32_t step = StepForTime(effect, g, *time);
  w.AddSetting(IndexedKey(format::key::BgStepX, n), Num(step));
  w.AddSetting(IndexedKey(format::key::BgStepY, n), Num(step));
}

// Serves both logos and the video; keys tells where the values go, and fallbackMode is the mode
// when the manifest names no motion, 1 for a logo and 0 for the video.
void ReadMotion(Table& t, PackageWriter& w, const TMotionKeys& keys, int fallbackMode) {
  w.AddSetting(keys.Mode, Num(t.Motion("motion", fallbackMode)));
  const std::vector<int32_t> path = t.Numbers("path", {0, 0});
  const std::vector<int32_t> speeds = t.Numbers("speeds", {1, 1, 0});
  const std::vector<int32_t> unused = t.Numbers("unused", {0, 0});
  const int32_t interval = t.Number("step_interval", 25, 0, kMaxTimerInterval);
  const std::vector<bool> flags = t.Flags("flags", 3);
  const bool unusedFlag = t.Flag("unused_flag", false);
  // The positions in Options are fixed: 1 and 2 take the path, 3 to 5 the speeds, 6 and 7 the
  // unused pair, 8 the interval, 10 to 12 the flags and 13 the unused flag. Nothing is written to
  // 0 or 9 here.
  w.AddSetting(keys.Options[1], Num(path[0]));
  w.AddSetting(keys.Options[2], Num(path[1]));
  for (int i = 0; i < 3; ++i) w.AddSetting(keys.Options[3 + i], Num(speeds[static_cast<size_t>(i)]));
  w.AddSetting(keys.Options[6], Num(unused[0]));
  w.AddSetting(keys.Options[7], Num(unused[1]));
  w.AddSetting(keys.Options[8], Num(interval));
  for (int i = 0; i < 3; ++i) w.AddSetting(keys.Options[10 + i], Bool(flags[static_cast<size_t>(i)]));
  w.AddSetting(keys.Options[13], Bool(unusedFlag));
}

void ReadTracks(std::vector<Table>& tracks, PackageWriter& w) {
  for (size_t n = 0; n < tracks.size(); ++n) {
    Table& t = tracks[n];
    std::string name;
    // CountedMedia fills name while the arguments of AddFile are worked out, so the setting that
    // stores the name has to come after this call. The same pattern recurs for the other media
    // below.
    w.AddFile(IndexedKey(format::key::AudioPointer, n), IndexedKey(format::key::AudioCount, n),
              t.CountedMedia("file", &name, MediaKind::kMusic));
    w.AddSetting(IndexedKey(format::key::AudioFile, n), name);
    const int32_t pause = t.Number("pause", 0, 0, kMaxPauseMs);
    // Refusing fractions of a second keeps the division below exact: 3000 is stored as 3, while
    // 2500 would lose half a second and is turned away.
    if (pause % 1000 != 0) t.Fail("pause", "the engine waits whole seconds: give a multiple of 1000 ms");
    w.AddSetting(IndexedKey(format::key::TimeBetweenTracks, n), Num(pause / 1000));
    t.MusicPause(pause);
    t.Finish();
  }
}

void ReadConfig(std::optional<Table>& config, PackageWriter& w, Table& root) {
  // Unlike the other elements, the configuration picture is required. The complaint goes through
  // root because there is no config table to report it on.
  if (!config) root.Fail("config", "missing; the configuration dialog needs its picture ([config] picture = ...)");
  Table& t = *config;
  std::string name;
  std::vector<uint8_t> picture = t.Media("picture", &name, MediaKind::kPicture);
  // "cover": the packer makes the dialog's picture from the photo.
  if (std::optional<std::string> fit = t.Fit("fit"); fit && *fit == "cover") {
    try {
      // The made picture replaces the loaded one before AddFile, so the package holds just the
      // result, while the setting below still stores the name that Media gave.
      picture = MakeDialogPicture(picture);
    } catch (const PackError& e) {
      t.Fail("picture", e.what());
    }
  } else if (fit) {
    t.Fail("fit", "only \"cover\" makes the dialog's picture from a photo");
  }
  w.AddFile(format::key::ConfigPointer, format::key::ConfigSize, picture);
  w.AddSetting(format::key::ConfigBitmap, name);
  w.AddSetting(format::key::TextUnderBitmap, t.AnsiText("text_under_picture").value_or(""));
  std::vector<std::string> texts;
  if (const toml::node* node = t.Get("texts")) {
    const toml::array* array = node->as_array();
    if (array == nullptr || array->size() > kMaxTexts) t.Fail("texts", "must be an array of at most 4 texts");
    for (const toml::node& element : *array) {
      if (!element.is_string()) t.Fail("texts", "must be an array of at most 4 texts");
      const std::string& text = element.as_string()->get();
      // The explicit length 3 makes the zero byte part of the searched set; built from the bare
      // literal, the view would end before it and let zero bytes through.
      if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        t.Fail("texts", "must not contain line breaks or zero bytes");
      texts.push_back(t.Ansi("texts", text));
    }
  }
  // Pads the list with empty texts, so all the text keys are written however few the manifest
  // gives. The size test above ensures that resize never cuts a text off.
  texts.resize(kMaxTexts);
  static_assert(std::size(format::kTextKeys) == kMaxTexts);
  for (int i = 0; i < kMaxTexts; ++i) w.AddSetting(format::kTextKeys[i], texts[static_cast<size_t>(i)]);
  t.Finish();
}

// Without a [startup] table only StartUpImage = false is written. With a table that is switched
// off, the times and the effect are still read, checked and written, but no picture is packed.
void ReadStartup(std::optional<Table>& startup, PackageWriter& w, const PictureDefaults& defaults) {
  bool on = false;
  if (startup) {
    Table& t = *startup;
    on = t.Flag("enabled", true);
    if (on) {
      std::string name;
      w.AddFile(format::key::StartUpPointer, format::key::StartUpSize,
                t.Media("picture", &name, MediaKind::kPicture));
      w.AddSetting(format::key::StartUpFile, name);
    } else {
      // Looks the key up without loading the file, so a start-up screen that is switched off may
      // go on naming a picture.
      t.Get("picture");
    }
    w.AddSetting(format::key::StartUpDisplayTime, Num(t.Number("display_time", 3000, 0, INT32_MAX)));
    w.AddSetting(format::key::StartUpTransitionSpeed,
                 Num(t.Number("transition_speed", 0, INT32_MIN, INT32_MAX)));
    w.AddSetting(format::key::StartUpTransitionType, Num(format::StoredEffect(t.Effect("effect", 1))));
    if (auto change = t.AnsiText("change")) w.AddSetting(format::key::StartUpChange, *change);
    std::optional<std::string> fit = t.Fit("fit");
    if (!fit) fit = defaults.fit;
    // The fit is written only along with a picture; a show-wide fit alone leaves no trace for a
    // start-up screen that is off.
    if (fit && on) w.AddSetting(format::key::StartUpFit, *fit);
    t.Finish();
  }
  w.AddSetting(format::key::StartUpImage, Bool(on));
}

void ReadLogos(std::vector<Table>& logos, PackageWriter& w) {
  w.AddSetting(format::key::NumberOfLogos, Num(static_cast<int64_t>(logos.size())));
  for (size_t l = 0; l < logos.size(); ++l) {
    Table& t = logos[l];
    // Because the key must be there, the {0, 0} fallback in the next call is not used. The box
    // also serves as the default size of the logo's frames.
    if (!t.Has("size")) t.Fail("size", "missing; it gives the logo box [width, height]");
    const std::vector<int32_t> size = t.Numbers("size", {0, 0}, 1, kMaxDrawnSide);
    w.AddSetting(IndexedKey(format::key::BigWidthLogo, l), Num(size[0]));
    w.AddSetting(IndexedKey(format::key::BigHeightLogo, l), Num(size[1]));
    ReadMotion(t, w, LogoMotionKeys(l), 1);

    std::vector<Table> frames = t.Tables("frame", kMaxFrames);
    w.AddSetting(IndexedKey(format::key::NumberLogo, l), Num(static_cast<int64_t>(frames.size())));
    bool anyMask = false;
    // Masks are loaded along with their frames but held back here, since the pictures of all the
    // frames have to be added first. For two masked frames the order is picture 0, picture 1, mask
    // 0, mask 1.
    std::vector<std::vector<uint8_t>> masks(frames.size());
    std::vector<std::string> maskNames(frames.size());
    for (size_t f = 0; f < frames.size(); ++f) {
      Table& ft = frames[f];
      std::string name;
      w.AddFile(FrameKey(format::key::Image, f, l), FrameKey(format::key::SizeImage, f, l),
                ft.Media("picture", &name, MediaKind::kPicture));
      w.AddSetting(FrameKey(format::key::ImageVideoFile, f, l), name);
      const bool hasMask = ft.Has("mask");
      if (hasMask) masks[f] = ft.Media("mask", &maskNames[f], MediaKind::kPicture);
      anyMask = anyMask || hasMask;
      w.AddSetting(FrameKey(format::key::MaskEnabled, f, l), Bool(hasMask));
      w.AddSetting(FrameKey(format::key::MaskFile, f, l), maskNames[f]);
      w.AddSetting(FrameKey(format::key::ImageVid, f, l), Bool(ft.Flag("image_vid", false)));
      const int frameEffect = ft.Effect("effect", 1);
      // A logo's masks are black and white: the blended effects would mix
      // them into greys.
      if (format::IsBlendEffect(frameEffect))
        ft.Fail("effect", "the blended effects (" + std::to_string(kClassicEffectCount + 1) + " to " +
                              std::to_string(kEffectCount) +
                              ") are for background pictures; a logo frame takes 1 to " +
                              std::to_string(kClassicEffectCount));
      w.AddSetting(FrameKey(format::key::TransitionType, f, l), Num(format::StoredEffect(frameEffect)));
      w.AddSetting(FrameKey(format::key::TransitionSpeed, f, l),
                   Num(ft.Number("step_interval", 25, 0, kMaxTimerInterval)));
      w.AddSetting(FrameKey(format::key::DisplayTime, f, l),
                   Num(ft.Number("display_time", 1000, 0, INT32_MAX)));
      // A frame without its own size takes the logo box's, passed in as the fallback.
      const std::vector<int32_t> frameSize = ft.Numbers("size", size, 1, kMaxDrawnSide);
      w.AddSetting(FrameKey(format::key::LogoWidth, f, l), Num(frameSize[0]));
      w.AddSetting(FrameKey(format::key::LogoHeight, f, l), Num(frameSize[1]));
      ft.Finish();
    }
    // A logo's masks follow all its frame pictures.
    for (size_t f = 0; f < frames.size(); ++f) {
      if (!frames[f].Has("mask")) continue;
      w.AddFile(FrameKey(format::key::Mask, f, l), FrameKey(format::key::SizeMask, f, l), masks[f]);
    }
    // The logo counts as masked as soon as one frame has a mask, unless "masked" says otherwise.
    // Hence this comes after the loop over the frames.
    w.AddSetting(IndexedKey(format::key::LogoMaskEnabled, l), Bool(t.Flag("masked", anyMask)));
    t.Finish();
  }
}

void ReadBackgrounds(std::vector<Table>& backgrounds, PackageWriter& w, const PictureDefaults& defaults) {
  for (size_t n = 0; n < backgrounds.size(); ++n) {
    Table& t = backgrounds[n];
    std::string name;
    // The bytes are kept after they are added because two later steps examine them: WritePace
    // reads the picture's size, and an automatic pan looks for its point of attention.
    const std::vector<uint8_t> jpeg = t.CountedMedia("picture", &name, MediaKind::kPicture);
    w.AddFile(IndexedKey(format::key::BgPointer, n), IndexedKey(format::key::BgSize, n), jpeg);
    // The caption's mask follows its picture.
    std::string caption = defaults.caption;
    // A picture's own caption replaces the show's even when it is empty, so caption = "" leaves
    // one picture without a caption in a show that has them.
    if (std::optional<std::string> own = t.Text("caption")) caption = *own;
    if (!caption.empty()) {
      const std::string path = t.Text("picture").value_or("");
      // The folder and the path are joined without a separator, so the folder must end in a slash
      // or be empty. A path that starts with a slash is used as it is.
      const std::string full = !path.empty() && path[0] == '/' ? path : t.Folder() + path;
      AddCaption(w, static_cast<int>(n),
                 PictureCaption(t, full, caption, static_cast<int>(n), static_cast<int>(backgrounds.size())),
                 defaults.captionLook);
    }
    w.AddSetting(IndexedKey(format::key::BgFileName, n), name);
    w.AddSetting(IndexedKey(format::key::BgImgSpeed, n), Num(t.Number("speed", 0, INT32_MIN, INT32_MAX)));
    // Not final when the show has length = "music": FitToMusic then writes the same key again with
    // the scaled time.
    w.AddSetting(IndexedKey(format::key::BgImgTrnTime, n), Num(t.Number("display_time", 5000, 0, INT32_MAX)));
    const int effect = t.Effect("effect", 1);
    w.AddSetting(IndexedKey(format::key::BgTranstype, n), Num(format::StoredEffect(effect)));
    const std::vector<int32_t> offset = t.Numbers("offset", {0, 0});
    w.AddSetting(IndexedKey(format::key::BgPosX, n), Num(offset[0]));
    w.AddSetting(IndexedKey(format::key::BgPosY, n), Num(offset[1]));
    const std::vector<int32_t> block = t.Numbers("block", {32, 32}, 1, INT32_MAX);
    w.AddSetting(IndexedKey(format::key::BgBlockX, n), Num(block[0]));
    w.AddSetting(IndexedKey(format::key::BgBlockY, n), Num(block[1]));
    const std::vector<int32_t> color = t.Numbers("color", {0, 0, 0}, 0, 255);
    w.AddSetting(IndexedKey(format::key::BgColorR, n), Num(color[0]));
    w.AddSetting(IndexedKey(format::key::BgColorG, n), Num(color[1]));
    w.AddSetting(IndexedKey(format::key::BgColorB, n), Num(color[2]));
    const bool tiled = t.Flag("tiled", false);
    w.AddSetting(IndexedKey(format::key::BgTiled, n), Bool(tiled));
    w.AddSetting(IndexedKey(format::key::BgMoved, n), Bool(t.Flag("moved", false)));
    w.AddSetting(IndexedKey(format::key::BgHV, n), Bool(t.Flag("hv", false)));
    const bool fullScreen = t.Flag("full_screen", false);
    w.AddSetting(IndexedKey(format::key::UseFullScreen, n), Bool(fullScreen));
    std::optional<std::string> fit = t.Fit("fit");
    if (!fit) fit = defaults.fit;
    if (fit) w.AddSetting(IndexedKey(format::key::BgFit, n), *fit);
    // Without a fit from the picture or the show, no BgFit setting is written, and the pace is
    // worked out as for TBgFit::None.
    const TBgFit fitValue = fit ? ParseBgFit(*fit) : TBgFit::None;
    WritePace(t, w, static_cast<int64_t>(n), defaults, jpeg, fitValue, effect, offset, fullScreen, tiled);
    const std::optional<std::string> ownFill = t.Text("fill");
    const std::optional<std::string> fill = ownFill ? ownFill : defaults.fill;
    if (fill && *fill != "blur" && *fill != "color")
      t.Fail("fill", "must be \"blur\" or \"color\"" + DidYouMean(*fill, {"blur", "color"}));
    // Only the picture's own "blur" is an error without fit = "contain". A show-wide "blur" is
    // passed over for such a picture, so one default can serve a show whose pictures have
    // different fits. "color" is accepted but writes no setting.
    if (ownFill && *ownFill == "blur" && fitValue != TBgFit::Contain)
      t.Fail("fill", "\"blur\" fills the screen around a picture with fit = \"contain\"");
    if (fill && *fill == "blur" && fitValue == TBgFit::Contain)
      w.AddSetting(IndexedKey(format::key::BgFill, n), "blur");
    std::optional<std::string> panZoom = t.PanZoom("pan_zoom");
    if (!panZoom) panZoom = defaults.panZoom;
    // A picture's "none" cancels a show-wide pan_zoom: it fills the optional, so the default is
    // not taken, and then writes nothing.
    if (panZoom && *panZoom != "none") {
      w.AddSetting(IndexedKey(format::key::BgPanZoom, n), *panZoom);
      if (*panZoom == "auto") {
        // The focus is worked out from the bytes that are packed and stored as "x,y". It is needed
        // for "auto" alone, so other pictures are spared the search.
        const AttentionPoint focus = FindAttention(jpeg);
        w.AddSetting(IndexedKey(format::key::BgFocus, n), Num(focus.x) + "," + Num(focus.y));
      }
    }
    std::optional<std::string> easing = t.Text("easing");
    if (!easing) easing = defaults.easing;
    if (easing) {
      // Checks the show-wide value as well, which ReadDocument takes over without testing it.
      if (*easing != "ease" && *easing != "linear" && *easing != "ease-in" && *easing != "ease-out")
        t.Fail("easing", "must be \"ease\", \"linear\", \"ease-in\" or \"ease-out\"" +
                             DidYouMean(*easing, {"ease", "linear", "ease-in", "ease-out"}));
      // "ease" is expressed by leaving the setting out. Written on a picture, it therefore undoes
      // a show-wide "linear" for that picture.
      if (*easing != "ease") w.AddSetting(IndexedKey(format::key::BgEasing, n), *easing);
    }
    t.Finish();
  }
  w.AddSetting(format::key::BgImgCount, Num(static_cast<int64_t>(backgrounds.size())));
}

void ReadVideo(std::optional<Table>& video, PackageWriter& w) {
  // A [video] table is packed whenever it is present, even with video = false in [show]; that
  // switch changes only the VideoScr setting.
  if (!video) return;
  Table& t = *video;
  std::string name;
  w.AddFile(format::key::VideoPointer, format::key::VideoCount, t.Media("file", &name, MediaKind::kVideo));
  w.AddSetting(format::key::VideoFile, name);
  if (const std::string type = ClipType(name); !type.empty()) w.AddSetting(format::key::VideoType, type);
  if (!t.Has("size")) t.Fail("size", "missing; it gives the video panel [width, height]");
  const std::vector<int32_t> size = t.Numbers("size", {0, 0}, 1, kMaxDrawnSide);
  w.AddSetting(format::key::VidHSize, Num(size[0]));
  w.AddSetting(format::key::VidVSize, Num(size[1]));
  const std::vector<int32_t> offset = t.Numbers("offset", {0, 0});
  w.AddSetting(format::key::VidPosX, Num(offset[0]));
  w.AddSetting(format::key::VidPosY, Num(offset[1]));
  ReadMotion(t, w, VideoMotionKeys(), 0);
  t.Finish();
}

// The pictures the manifest names, with the options Table::Picture will
// give them, for converting ahead. Values of the wrong kind are left out:
// the reading reports them.
std::vector<PictureJob> PictureJobs(const toml::table& document, const Source& source) {
  std::vector<PictureJob> jobs;
  auto add = [&](const toml::table& table, const char* key, bool mask) {
    const std::optional<std::string> path = table[key].value<std::string>();
    if (!path || path->empty()) return;
    // Each job starts from a copy of the show-wide options, so ReadDocument has to have read
    // jpeg_quality and max_size into source.pictures before it asks for the jobs.
    PictureJob job{(*path)[0] == '/' ? *path : source.folder + *path, source.pictures};
    if (const toml::node* quality = table.get("quality")) {
      const std::optional<int64_t> value = quality->value<int64_t>();
      // A bad quality drops the whole job rather than falling back to the default, because a
      // conversion with other options would be wasted work.
      if (!value || *value < 1 || *value > 100) return;
      job.options.quality = static_cast<int>(*value);
    }
    if (const toml::node* size = table.get("max_size")) {
      const toml::array* array = size->as_array();
      if (array == nullptr || array->size() != 2) return;
      const std::optional<int64_t> width = (*array)[0].value<int64_t>(), height = (*array)[1].value<int64_t>();
      // The range test comes before the casts to int below, which would otherwise change values
      // too large for an int.
      if (!width || !height || *width < 1 || *height < 1 || *width > INT32_MAX || *height > INT32_MAX) return;
      job.options.maxWidth = static_cast<int>(*width);
      job.options.maxHeight = static_cast<int>(*height);
    }
    // Masks are marked so that they are converted as masks; the same file used as both picture and
    // mask gives two different jobs.
    job.options.mask = mask;
    jobs.push_back(std::move(job));
  };
  auto tables = [&document](const char* key) {
    std::vector<const toml::table*> out;
    if (const toml::array* array = document[key].as_array()) {
      for (const toml::node& node : *array) {
        if (const toml::table* table = node.as_table()) out.push_back(table);
      }
    }
    return out;
  };
  if (const toml::table* config = document["config"].as_table()) add(*config, "picture", false);
  if (const toml::table* startup = document["startup"].as_table()) {
    // Follows ReadStartup, which does not load the picture when the table is switched off; a
    // missing "enabled" counts as true in both places.
    if ((*startup)["enabled"].value_or(true)) add(*startup, "picture", false);
  }
  for (const toml::table* logo : tables("logo")) {
    if (const toml::array* frames = (*logo)["frame"].as_array()) {
      for (const toml::node& node : *frames) {
        if (const toml::table* frame = node.as_table()) {
          add(*frame, "picture", false);
          add(*frame, "mask", true);
        }
      }
    }
  }
  for (const toml::table* background : tables("background")) add(*background, "picture", false);
  return jobs;
}

}  // namespace

// Returns the position in kMotionNames, compared without regard to case, or -1 for an unknown
// name, which the caller has to test for.
int MotionModeNumber(const std::string& name) {
  for (int i = 0; i < static_cast<int>(std::size(kMotionNames)); ++i) {
    if (AnsiSameText(name, kMotionNames[i])) return i;
  }
  return -1;
}

namespace {

void ReadDocument(const toml::table& document, Source& source, PackageWriter& writer);

// A TOML syntax error in words a person who writes a manifest knows; the
// reader's own text for the rarer ones.
std::string SyntaxErrorInWords(std::string_view description) {
  // Recognises messages by fragments of the TOML reader's wording. A message that matches none of
  // them, for instance after the library changes its text, falls through to the end and is shown
  // as it came.
  auto has = [&description](std::string_view part) { return description.find(part) != std::string_view::npos; };
  const bool inString = has("parsing string") || has("parsing literal string");
  if (inString && (has("control characters") || has("end-of-file")))
    return "a string that is never closed: its closing quote is missing on this line";
  if (has("unknown escape sequence"))
    return "a backslash in a string that starts no escape: write \\\\ for a backslash, or put the text in 'single "
           "quotes'";
  if (has("cannot redefine existing")) {
    // Takes the key from between the first pair of single quotes: a message containing 'speed'
    // becomes "'speed' is given twice". When a quote is missing, close is npos and the text says
    // "a key" instead.
    const size_t open = description.find('\'');
    const size_t close = open == std::string_view::npos ? open : description.find('\'', open + 1);
    const std::string name =
        close == std::string_view::npos ? std::string("a key") : "'" + std::string(description.substr(open + 1, close - open - 1)) + "'";
    return name + " is given twice";
  }
  if (has("could not determine value type"))
    return "a value that is none of a number, a \"string\" in quotes, true or false, or a [list]: text needs quotes";
  // Must come before the test for "parsing array", because "parsing array of tables header"
  // contains those words too and would be reported as an unclosed list.
  if (has("parsing table header") || has("parsing array of tables header"))
    return "a [table] heading that is never closed: its ] is missing";
  if (has("parsing array") && (has("end-of-file") || has("expected")))
    return "a [list] that is never closed, or a missing comma between its values";
  if (has("parsing inline table")) return "a { table } on one line that is never closed, or a missing comma in it";
  if (has("parsing key-value pair") && has("expected '='")) return "a key without = and a value";
  if (has("parsing boolean")) return "true and false are written in lower case and in full";
  return std::string(description);
}

}  // namespace

void ReadManifest(const std::string& path, PackageWriter& writer, const PackProgress& progress) {
  Source source;
  source.file = path;
  const size_t slash = path.find_last_of('/');
  // The trailing slash is kept so that names can be appended directly: "shows/a.toml" gives
  // "shows/". A bare file name gives an empty folder, which leaves relative names relative to the
  // current one.
  source.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  InputIdentity manifestFile;
  std::vector<uint8_t> text;
  try {
    text = ReadRegularFile(path, kMaxManifestBytes, &manifestFile);
  } catch (const PackError& e) {
    // Rethrown so that a manifest that cannot be read arrives as the same type of error as one
    // that cannot be parsed.
    throw ManifestError(std::string(e.what()));
  }
  // The manifest is an input like the media, so its identity is handed to the writer along with
  // them.
  writer.AddInput(std::move(manifestFile));
  source.progress = progress;
  toml::table document;
  try {
    document = toml::parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), path);
  } catch (const toml::parse_error& e) {
    const auto line = e.source().begin.line;
    throw ManifestError(path + ":" + std::to_string(line) + ": " + SyntaxErrorInWords(e.description()));
  }
  ReadDocument(document, source, writer);
}

// For a manifest that exists only as text. name serves in messages, not to open anything, and no
// input is recorded for the manifest itself. folder must end in a slash or be empty, since media
// names are appended to it as they are.
void ReadManifestText(const std::string& text, const std::string& name, const std::string& folder,
                      PackageWriter& writer, const PackProgress& progress, bool madeFromFolder) {
  Source source;
  source.file = name;
  source.madeFromFolder = madeFromFolder;
  source.folder = folder;
  source.progress = progress;
  toml::table document;
  try {
    document = toml::parse(text, name);
  } catch (const toml::parse_error& e) {
    const auto line = e.source().begin.line;
    throw ManifestError(name + ":" + std::to_string(line) + ": " + SyntaxErrorInWords(e.description()));
  }
  ReadDocument(document, source, writer);
}

namespace {

// length = "music": the display times scaled, in proportion to their own,
// so that one pass over the pictures with their transition times lasts as
// long as the playlist (tracks and pauses); the last picture takes what the
// rounding left.
void FitToMusic(const toml::table& document, int64_t musicMs, const PictureDefaults& defaults, PackageWriter& writer,
                Table& show) {
  // The casts are not checked here. ReadDocument calls this after it has opened every
  // [[background]] as a table, and length = "music" is refused when there is none.
  const toml::array& list = *document["background"].as_array();
  std::vector<int64_t> display;
  int64_t transitions = 0, total = 0;
  for (const toml::node& node : list) {
    const toml::table& t = *node.as_table();
    // The 5000 repeats the fallback that ReadBackgrounds uses for display_time; the two have to
    // stay equal, or pictures without the key would be scaled from a wrong length.
    display.push_back(t["display_time"].value<int64_t>().value_or(5000));
    total += display.back();
    transitions += t["transition_time"].value<int64_t>().value_or(defaults.transitionTime.value_or(0));
  }
  const int64_t room = musicMs - transitions;
  // Besides music that is too short, this catches a show whose display times are all 0, where the
  // division below would be by zero.
  if (room <= 0 || total <= 0) {
    show.Fail("length", "the music lasts " + Num(musicMs) + " ms, no longer than the transitions (" +
                            Num(transitions) + " ms)");
  }
  int64_t given = 0;
  for (size_t n = 0; n < display.size(); ++n) {
    // Adding half of total rounds to the nearest millisecond. Three pictures of 5000 ms and room
    // for 20000 ms give (5000 * 20000 + 7500) / 15000 = 6667 twice, and the last one takes 20000 -
    // 13334 = 6666, so the sum is exact.
    const int64_t ms = n + 1 == display.size() ? room - given : (display[n] * room + total / 2) / total;
    writer.AddSetting(IndexedKey(format::key::BgImgTrnTime, n), Num(std::min<int64_t>(ms, INT32_MAX)));
    given += ms;
  }
}

void ReadDocument(const toml::table& document, Source& source, PackageWriter& writer) {
  source.writer = &writer;
  Table root(source, document, "");

  // Every table is read before anything is written, so that the element
  // switches can default to whether their element has content.
  std::optional<Table> show = root.SubTable("show");
  std::optional<Table> config = root.SubTable("config");
  std::optional<Table> startup = root.SubTable("startup");
  std::optional<Table> video = root.SubTable("video");
  std::vector<Table> tracks = root.Tables("track", SIZE_MAX);
  std::vector<Table> logos = root.Tables("logo", kMaxLogos);
  std::vector<Table> backgrounds = root.Tables("background", kMaxBgSlots);
  std::optional<Table> clock = root.SubTable("clock");
  std::optional<Table> directory = root.SubTable("directory");
  std::optional<Table> settings = root.SubTable("settings");
  root.Finish();
  // Counts the tables whose media are read through CountedMedia, the tracks and the backgrounds;
  // logos, the configuration picture and the video are left out.
  source.total = tracks.size() + backgrounds.size();

  // The element switches first, so that they head their sections; they
  // default to whether their element has content.
  const toml::table empty;
  // A manifest without [show] is read through an empty table, so the defaults below come from the
  // same calls in both cases.
  Table s = show ? *show : Table(source, empty, "show");
  writer.AddSetting(format::key::Version, s.AnsiText("version").value_or("1.0"));
  writer.AddSetting(format::key::NoneScr, Bool(s.Flag("none", false)));
  const bool playVideo = s.Flag("video", video.has_value());
  if (playVideo && !video) s.Fail("video", "true needs a [video] table");
  writer.AddSetting(format::key::VideoScr, Bool(playVideo));
  writer.AddSetting(format::key::ImageScr, Bool(s.Flag("logos", !logos.empty())));
  const bool bgOn = s.Flag("backgrounds", !backgrounds.empty());
  if (bgOn && backgrounds.empty()) s.Fail("backgrounds", "true needs at least one [[background]]");
  writer.AddSetting(format::key::BgEnabled, Bool(bgOn));
  const bool musicOn = s.Flag("music", !tracks.empty());
  if (musicOn && tracks.empty()) s.Fail("music", "true needs at least one [[track]]");
  writer.AddSetting(format::key::AudioEnabled, Bool(musicOn));
  writer.AddSetting(format::key::AudioNo, Num(static_cast<int64_t>(tracks.size())));
  const bool showGeneral = s.Flag("show_general", false);
  const bool allowFullScreen = s.Flag("allow_bg_full_screen", true);
  // Caught before Flag sees it, so that someone who meant the JPEG quality is pointed to
  // jpeg_quality instead of just being told that a boolean is wanted.
  if (const toml::node* node = s.Get("quality"); node != nullptr && node->is_integer()) {
    s.Fail("quality", "must be true or false (better decoding on 256-colour displays); "
                      "the JPEG quality of converted pictures is jpeg_quality");
  }
  const bool quality = s.Flag("quality", false);
  // These options have to be in place before PictureJobs copies them, and before any picture table
  // is read.
  source.pictures.quality = s.Number("jpeg_quality", source.pictures.quality, 1, 100);
  const std::vector<int32_t> maxSize = s.Numbers("max_size", {0, 0}, 1, INT32_MAX);
  source.pictures.maxWidth = maxSize[0];
  source.pictures.maxHeight = maxSize[1];
  PictureDefaults defaults;
  defaults.fit = s.Fit("fit");
  defaults.transitionTime = s.Number("transition_time", 0, kMaxTimerInterval);
  defaults.easing = s.Text("easing");
  defaults.panZoom = s.PanZoom("pan_zoom");
  defaults.fill = s.Text("fill");
  if (defaults.fill && *defaults.fill != "blur" && *defaults.fill != "color")
    s.Fail("fill", "must be \"blur\" or \"color\"" + DidYouMean(*defaults.fill, {"blur", "color"}));
  std::optional<int32_t> panZoomSpeed;
  if (const toml::node* node = s.Get("pan_zoom_speed")) {
    const std::optional<double> percent = node->value<double>();
    if (!percent || !(*percent > 0 && *percent <= 100))
      s.Fail("pan_zoom_speed", "must be a number above 0, up to 100 (per cent of the screen's width a second)");
    // Stored in hundredths of a per cent, rounded: 2.5 becomes 250. The negated range test above
    // also refuses nan, which must not reach this cast.
    panZoomSpeed = static_cast<int32_t>(*percent * 100 + 0.5);
  }
  const bool hasScreen = s.Has("screen");
  const std::vector<int32_t> screen = s.Numbers("screen", {1920, 1080}, 1, 65535);
  defaults.screenWidth = screen[0];
  defaults.screenHeight = screen[1];
  const std::optional<std::string> order = s.Text("order");
  if (order && *order != "shuffle" && *order != "sequential")
    s.Fail("order", "must be \"shuffle\" or \"sequential\"");
  const std::optional<int32_t> orderSeed = s.Number("order_seed");
  // Comparing an empty optional with a text gives "not equal", so a seed is refused both when
  // order is missing and when it is "sequential".
  if (orderSeed && order != "shuffle") s.Fail("order_seed", "needs order = \"shuffle\"");
  if (std::optional<std::string> caption = s.Text("caption")) {
    try {
      CheckCaptionTemplate(*caption);
    } catch (const CaptionTemplateError& e) {
      s.Fail("caption", e.what());
    }
    defaults.caption = *caption;
  }
  if (std::optional<Table> style = s.SubTable("caption_style")) {
    defaults.captionLook = ReadTextLook(*style, defaults.captionLook);
    style->Finish();
  }
  const std::optional<std::string> scale = s.Text("scale");
  if (scale && *scale != "screen" && *scale != "pixels") s.Fail("scale", "must be \"screen\" or \"pixels\"");
  const bool screenScale = scale == "screen";
  const std::optional<std::string> monitors = s.Text("monitors");
  if (monitors && *monitors != "primary" && *monitors != "mirror" && *monitors != "each" && *monitors != "span")
    s.Fail("monitors", "must be \"primary\", \"mirror\", \"each\" or \"span\"");
  const std::optional<std::string> length = s.Text("length");
  if (length && *length != "music") s.Fail("length", "must be \"music\" (the show lasts as long as its playlist)");
  if (length && (tracks.empty() || backgrounds.empty())) {
    s.Fail("length", "\"music\" needs at least one [[track]] and one [[background]]");
  }
  s.Finish();
  if (clock && clock->Has("format")) {
    // Checked before any media is read.
    std::vector<int32_t> glyphs;
    const std::optional<std::string> format = clock->Text("format");
    try {
      // Called for its checks alone; the glyphs it collects are dropped. The format is read again
      // when the clock is added near the end.
      ClockLayout(format.value_or(""), glyphs);
    } catch (const CaptionTemplateError& e) {
      clock->Fail("format", e.what());
    }
  }
  // This loop does two things: it finds a faulty caption template before any media file is opened,
  // and it learns whether any picture has a caption, which decides if the caption style is written
  // at all.
  bool anyCaption = !defaults.caption.empty();
  for (Table& b : backgrounds) {
    if (b.Has("caption")) {
      const std::optional<std::string> own = b.Text("caption");
      try {
        CheckCaptionTemplate(own.value_or(""));
      } catch (const CaptionTemplateError& e) {
        b.Fail("caption", e.what());
      }
      anyCaption = anyCaption || !own.value_or("").empty();
    }
  }

  // Every picture is converted on all cores while the tables are read.
  PicturePrefetch prefetch(PictureJobs(document, source));
  // source now points to a local object. That holds because both callers return right after
  // ReadDocument and do not use source again.
  source.prefetch = &prefetch;

  // Files go in package order: tracks, configuration picture, start-up
  // picture, logos, backgrounds, video.
  ReadTracks(tracks, writer);
  ReadConfig(config, writer, root);
  ReadStartup(startup, writer, defaults);
  writer.AddSetting(format::key::ShowGeneral, Bool(showGeneral));
  writer.AddSetting(format::key::AllowBgFullScreen, Bool(allowFullScreen));
  writer.AddSetting(format::key::Quality, Bool(quality));
  ReadLogos(logos, writer);
  ReadBackgrounds(backgrounds, writer, defaults);
  if (panZoomSpeed) writer.AddSetting(format::key::BgPanZoomSpeed, Num(*panZoomSpeed));
  if (anyCaption) AddTextStyle(writer, kCaptionStyleKeys, defaults.captionLook);
  // Needs the music's length, so it follows ReadTracks, and it has to follow ReadBackgrounds so
  // that its display times replace the ones written there. s is passed in just to report a failure
  // under [show].
  if (length) FitToMusic(document, source.musicMs, defaults, writer, s);
  // "sequential" writes nothing, the same as leaving the key out.
  if (order == "shuffle") {
    writer.AddSetting(format::key::BgOrder, "shuffle");
    if (orderSeed) writer.AddSetting(format::key::BgOrderSeed, Num(*orderSeed));
  }
  if (screenScale) writer.AddSetting(format::key::Scale, "screen");
  // The screen is recorded when the manifest names it or when something depends on it: a show-wide
  // transition time or scaling to the screen. In the last two cases it may be the 1920x1080
  // default.
  if (hasScreen || defaults.transitionTime || screenScale) {
    writer.AddSetting(format::key::ReferenceScreen,
                      Num(defaults.screenWidth) + "x" + Num(defaults.screenHeight));
  }
  if (monitors) writer.AddSetting(format::key::Monitors, *monitors);
  ReadVideo(video, writer);
  if (clock) {
    // Sets the clock's own starting look first; ReadTextLook then changes just what the [clock]
    // table names.
    TextLook look;
    look.corner = "top-right";
    look.style.sizePercent = 5.0;
    look = ReadTextLook(*clock, look);
    const std::string format = clock->Text("format").value_or("%H:%M");
    try {
      AddClock(writer, format, look);
    } catch (const CaptionTemplateError& e) {
      clock->Fail("format", e.what());
    }
    clock->Finish();
  }

  // Raw lines last: they replace what the named keys wrote.
  if (directory) {
    // Directory lines go to SetDirectory and settings lines to AddSetting, so the two tables reach
    // different parts of the writer.
    for (auto& [key, value] : directory->RawLines()) writer.SetDirectory(key, value);
  }
  if (settings) {
    for (auto& [key, value] : settings->RawLines()) writer.AddSetting(key, value);
  }
}

}  // namespace
