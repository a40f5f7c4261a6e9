/*
 * Reads a finished package back and reports what would go wrong when the engine plays it. The
 * directory at a fixed offset says where the embedded files and the settings block lie; both are
 * loaded as name=value lists, and the checks then follow the settings, looking only at the parts
 * of the show that are switched on. Findings pass through one function that keeps a single problem
 * per key and caps how many of a kind are listed. The listing of transitions, captions and the
 * clock comes last and reads the same two lists again, with fallbacks in place of complaints about
 * bad numbers. Callers get either the full report or only its notes for Windows.
 */
#include "pack/lib/package_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "pack/lib/input_files.h"
#include "pack/lib/jpeg_info.h"
#include "pack/lib/media_check.h"
#include "pack/lib/package_writer.h"
#include "pack/lib/photo_metadata.h"
#include "pack/lib/picture_import.h"
#include "pack/lib/setting_keys.h"
#include "platform/monitor_layout.h"
#include "show/bgfit.h"
#include "show/bgeffect.h"
#include "show/bgpace.h"
#include "show/panzoom.h"
#include "show/effect_names.h"
#include "show/format/effect_number.h"
#include "show/format/keys.h"
#include "show/format/layout.h"
#include "show/show_keys.h"
#include "show/size_limits.h"
#include "show/text_mask.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace {

// How a picture moves (BgPanZoom{n}, BgFocus{n}): nothing when it stands
// still.
std::string PanZoomText(const std::string& value, const std::string& focus) {
  // A value that does not parse gives no text here; CheckBackgrounds is where it is reported as a
  // problem.
  TPanZoomSetting setting;
  if (!ParsePanZoom(value, setting) || setting.Mode == TPanZoomMode::None) return "";
  // Values are in ten-thousandths and are cut, not rounded, to two decimals: 12500 gives "1.25"
  // and 3333 gives "0.33".
  auto fraction = [](int32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", v / 10000, v % 10000 / 100);
    return std::string(text);
  };
  std::string out(", pan-zoom ");
  if (setting.Mode == TPanZoomMode::Auto) {
    int32_t x = 0, y = 0;
    ParseFocus(focus, x, y);
    out.append("auto (focus ").append(fraction(x)).append(" ").append(fraction(y)).append(")");
    return out;
  }
  // One end of the move, the centre and then the zoom: 5000, 5000, 12500 reads "0.50 0.50 x1.25".
  auto view = [&](const TPanZoomView& v) {
    out.append(fraction(v.X)).append(" ").append(fraction(v.Y)).append(" x").append(fraction(v.Zoom));
  };
  view(setting.From);
  out.append(" to ");
  view(setting.To);
  return out;
}

// The easing a BgEasing{n} value gives.
std::string EasingName(const std::string& value) {
  // A missing or unknown value falls back to "ease", in line with the problem text in
  // CheckBackgrounds.
  return value == "linear" || value == "ease-in" || value == "ease-out" ? value : "ease";
}

std::string Str(int64_t value) { return std::to_string(value); }

// Problems of one kind (a key without its numbers: "AudioPointer" for
// AudioPointer7) listed before the rest are only counted.
constexpr int64_t kListedPerKind = 10;

std::string KindOf(const std::string& key) {
  std::string kind;
  for (char c : key) {
    if (c < '0' || c > '9') kind += c;
  }
  return kind;
}

// The numbers n for which list has a line "<literal>n=..." (letter case
// ignored, n in decimal without leading zeros), as the engine would look
// them up.
std::set<int64_t> IndicesOf(const TStringList& list, const std::string& literal) {
  std::set<int64_t> indices;
  for (int i = 0; i < list.Count(); ++i) {
    const std::string& line = list[i];
    const size_t eq = line.find('=');
    // The "=" must come after at least one character beyond the literal, so a bare "AudioFile="
    // gives no number.
    if (eq == std::string::npos || eq <= literal.size() || !AnsiSameText(line.substr(0, literal.size()), literal))
      continue;
    const std::string digits = line.substr(literal.size(), eq - literal.size());
    // Ten digits at most keep the sum below well within 64 bits. "0" is accepted but "07" is not,
    // since a lookup for track 7 would ask for the key ending in "7".
    if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) continue;
    int64_t value = 0;
    bool ok = true;
    for (char c : digits) {
      ok = ok && c >= '0' && c <= '9';
      // A character that is no digit still goes into the sum, but ok is then false and the value
      // is thrown away.
      value = value * 10 + (c - '0');
    }
    if (ok) indices.insert(value);
  }
  return indices;
}

// Holds one package and the report that grows while it is checked. An object serves for a single
// Run, which moves the report out at the end.
class Inspector {
 public:
  Inspector(std::string bytes, int screenWidth, int screenHeight, bool decodePictures = true)
      : bytes_(std::move(bytes)), screenWidth_(screenWidth), screenHeight_(screenHeight), decodePictures_(decodePictures) {}

  InspectReport Run() {
    const auto size = static_cast<int64_t>(bytes_.size());
    // A file that ends at the offset or before it has no directory to read, so this one problem is
    // the whole report.
    if (size <= format::kPackageOffset) {
      Problem(format::key::DataPointer, "the file has " + Str(size) +
                                            " bytes and ends before the package directory at " +
                                            Str(format::kPackageOffset));
      // report_ is a member, so without std::move the return would copy it.
      return std::move(report_);
    }
    directory_.LoadFromText(std::string_view(bytes_).substr(format::kPackageOffset));
    List("package directory at " + Str(format::kPackageOffset), directory_);
    const std::optional<int32_t> dataPointer = Number(directory_, format::key::DataPointer);
    // A pointer equal to the file size is accepted and gives an empty block. When the pointer is
    // missing or outside the file, settings_ stays empty and the checks below still run, so the
    // settings that are always needed are reported as missing too.
    if (dataPointer && (*dataPointer < 0 || *dataPointer > size)) {
      Problem(format::key::DataPointer,
              Str(*dataPointer) + " lies outside the file (" + Str(size) + " bytes)");
    } else if (dataPointer) {
      settings_.LoadFromText(std::string_view(bytes_).substr(static_cast<size_t>(*dataPointer)));
      List("settings block at " + Str(*dataPointer), settings_);
    }
    CheckDuplicates(directory_);
    CheckDuplicates(settings_);
    CheckFlags();
    CheckShow();
    // Turns the counts into one closing line per kind: with 25 bad AudioPointer keys, ten are
    // listed and this adds "AudioPointer: ... and 15 more". A kind that was only counted has no
    // entry in kindListed_, and the lookup then gives 0.
    for (const auto& [kind, count] : kindCounts_) {
      const int64_t listed = kindListed_[kind];
      if (count > listed) report_.problems.push_back(kind + ": ... and " + Str(count - listed) + " more");
    }
    if (!media_.empty()) {
      // Media ends each entry with a line break, so counting the breaks counts the files.
      const auto count = static_cast<int64_t>(std::count(media_.begin(), media_.end(), '\n'));
      report_.listing += "media files (" + Str(count) + "):\n" + media_;
    }
    ListTransitions();
    return std::move(report_);
  }

 private:
  void List(const std::string& title, const TStringList& list) {
    std::string& out = report_.listing;
    out += title + " (" + Str(list.Count()) + " lines):\n";
    for (int i = 0; i < list.Count(); ++i) {
      out += "  " + list[i];
      const size_t eq = list[i].find('=');
      // IndexOfName finds the first line with a name; a different index means that this line is a
      // later duplicate. Lines without "=" are listed as they are.
      if (eq != std::string::npos && list.IndexOfName(std::string_view(list[i]).substr(0, eq)) != i)
        out += "    (never read: the key is defined on an earlier line)";
      out += "\n";
    }
  }

  void Problem(const std::string& key, const std::string& reason) {
    // One problem per key: the first reason found is the one that stops the
    // engine.
    if (!reported_.insert(key).second) return;
    // From the eleventh key of a kind on, only kindCounts_ grows; the gap to kindListed_ is what
    // Run reports as "more".
    const std::string kind = KindOf(key);
    if (++kindCounts_[kind] > kListedPerKind) return;
    ++kindListed_[kind];
    report_.problems.push_back(key + ": " + reason);
  }
  // Problems of a kind that are counted without being found one by one.
  void Unlisted(const std::string& kind, int64_t count) {
    // Adds to the total without touching kindListed_, so these problems show up only in Run's
    // closing line for the kind.
    if (count > 0) kindCounts_[kind] += count;
  }

  // Missing and malformed numbers are both reported here and both give nullopt, so callers test
  // the range only when there is a value and need no message of their own for the rest.
  std::optional<int32_t> Number(const TStringList& list, const std::string& key) {
    if (list.IndexOfName(key) < 0) {
      Problem(key, "missing; the engine reads this number");
      return std::nullopt;
    }
    int32_t value = 0;
    const std::string text = list.Values(key);
    if (!TryStrToInt(text, value)) {
      Problem(key, FormatText(vcltext::kInvalidInteger, text));
      return std::nullopt;
    }
    return value;
  }
  std::optional<int32_t> Setting(const std::string& key) { return Number(settings_, key); }
  // Only the exact text "true" counts; "True", "1" or a missing key is off. CheckFlags reports the
  // spellings that were probably meant as on.
  bool Flag(const std::string& key) const { return settings_.Values(key) == "true"; }

  void Effect(const std::string& key) {
    // The message adds one to the stored number to name the effect. The sum is made in 64 bits,
    // because a stored 2147483647 would overflow an int32_t.
    if (auto stored = Setting(key);
        stored && (format::EffectNumber(*stored) < 1 || format::EffectNumber(*stored) > kEffectCount)) {
      Problem(key, "effect number " + Str(int64_t{*stored} + 1) + " (stored as " + Str(*stored) +
                       ") is outside 1.." + Str(kEffectCount) + "; the transition would never end");
    }
  }

  // A box, panel or frame side: the engine refuses one above the bound on
  // any screen.
  void Side(const std::string& key, int32_t value) {
    // Only the upper bound is tested here; where a side must be at least 1, the caller tests that
    // first.
    if (value > kMaxDrawnSide) Problem(key, SideTooLargeReason(value, kMaxDrawnSide));
  }

  void Count(const std::string& key, std::optional<int32_t> value, int limit, const std::string& what) {
    // Reports but does not change the value: callers clamp it themselves before they loop over it.
    // A missing count has already been reported by Setting.
    if (!value) return;
    if (*value < 0) Problem(key, "a count of " + Str(*value) + " is negative");
    if (*value > limit) Problem(key, Str(*value) + " is more than the " + Str(limit) + " " + what);
  }

  // An embedded file: both numbers present, inside the file, not the
  // whole-file length 0, and for pictures the JPEG start and end markers.
  // A picture with a fit is decoded as the engine decodes it on the
  // reference screen: scaled down on decoding, within the decoder's bounds.
  void Embedded(const std::string& pointerKey, const std::string& lengthKey, bool picture, TBgFit fit = TBgFit::None) {
    // Both numbers are read before either is tested, so that a file with neither key gets a
    // problem for each of them.
    const std::optional<int32_t> offset = Number(directory_, pointerKey);
    const std::optional<int32_t> length = Number(directory_, lengthKey);
    if (!offset || !length) return;
    const auto size = static_cast<int64_t>(bytes_.size());
    if (*offset < 0) return Problem(pointerKey, "offset " + Str(*offset) + " is negative");
    if (*length < 0) return Problem(lengthKey, "length " + Str(*length) + " is negative");
    if (*length == 0) return Problem(lengthKey, "length 0 copies the whole package file instead of one file");
    // Added in 64 bits: an offset of 2000000000 and a length of 1000000000 are both valid int32_t
    // values, but their sum is not.
    if (int64_t{*offset} + *length > size) {
      return Problem(lengthKey, "the file at " + Str(*offset) + " with " + Str(*length) +
                                    " bytes runs past the end of the package (" + Str(size) + " bytes)");
    }
    if (!picture) return;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes_.data()) + *offset;
    // Four bytes are the least that hold the two markers without overlap, and the length test
    // comes first so that the reads here and below stay inside the picture.
    if (*length < 4 || data[0] != 0xFF || data[1] != 0xD8)
      return Problem(pointerKey, "the picture does not start with the JPEG marker FF D8");
    if (data[*length - 2] != 0xFF || data[*length - 1] != 0xD9)
      return Problem(pointerKey, "the picture does not end with the JPEG marker FF D9");
    // WindowsNotes switches decoding off; its pictures are then tested for place, length and
    // markers only.
    if (!decodePictures_) return;
    // Decoded as the engine's own JPEG control will decode it: the dialog's
    // picture by the dialog's control, the others by the saver's, for a
    // true-colour and for a palette display.
    const std::vector<uint8_t> jpeg(data, data + *length);
    const bool dialog = pointerKey == format::key::ConfigPointer;
    const DecodeFor palette = Flag(format::key::Quality) ? DecodeFor::kPaletteQuality : DecodeFor::kPalette;
    std::string reason;
    // Left at its default when there is no fit; otherwise it carries the fit and the screen the
    // picture is scaled for.
    DecodeFit fitted;
    if (fit != TBgFit::None) {
      const auto [width, height] = ReferenceScreen();
      fitted = {static_cast<int>(fit), width, height};
    }
    // The first display that fails ends the check, and reason then holds the message for that one.
    for (const DecodeFor display : {dialog ? DecodeFor::kDialog : DecodeFor::kTrueColour, palette}) {
      if (!EngineDecodes(jpeg, reason, display, fitted)) {
        return Problem(pointerKey, "the engine cannot decode the picture (" + reason +
                                       "); pack the show again from the source picture, which zembra-pack converts");
      }
    }
  }

  // The bytes of an embedded file whose numbers hold; nothing otherwise
  // (Embedded has reported why).
  std::optional<std::string_view> EmbeddedBytes(const std::string& pointerKey, const std::string& lengthKey) const {
    // Tests the numbers again without reporting, because it also serves the listing, which runs
    // after the problems have been collected.
    int32_t offset = 0, length = 0;
    if (!TryStrToInt(directory_.Values(pointerKey), offset) || !TryStrToInt(directory_.Values(lengthKey), length))
      return std::nullopt;
    if (offset < 0 || length <= 0 || int64_t{offset} + length > static_cast<int64_t>(bytes_.size())) return std::nullopt;
    // The view points into bytes_ and is valid only as long as this object is.
    return std::string_view(bytes_).substr(static_cast<size_t>(offset), static_cast<size_t>(length));
  }

  // A track or the clip: opened as the engine's devices would open it.
  void Media(const std::string& pointerKey, const std::string& lengthKey, const std::string& extension,
             MediaRole role, const std::string& what) {
    const std::optional<std::string_view> bytes = EmbeddedBytes(pointerKey, lengthKey);
    if (!bytes) return;
    const MediaCheck check = CheckMediaBytes(*bytes, extension, role);
    if (!check.playable) {
      media_ += "  " + what + " (" + extension + "): cannot be played\n";
      // Filed under the pointer's key, so it is dropped when Embedded has already reported that
      // key.
      return Problem(pointerKey, what + " (" + extension + ") cannot be played: " + check.reason + "; " + check.suggestion);
    }
    media_ += "  " + what + " (" + extension + "): " + DescribeMedia(check) + "\n";
    // A note is not a problem: the file plays on Linux, and the text goes to the separate list
    // that WindowsNotes returns.
    if (!check.windowsNote.empty()) report_.windows.push_back(what + " (" + extension + ") " + check.windowsNote);
  }

  void CheckDuplicates(const TStringList& list) {
    for (int i = 0; i < list.Count(); ++i) {
      const size_t eq = list[i].find('=');
      if (eq == std::string::npos) continue;
      const std::string key = list[i].substr(0, eq);
      const int first = list.IndexOfName(key);
      if (first != i) {
        // The line number makes the key unique, so a duplicate neither hides nor is hidden by a
        // problem with the value itself. Lines count from 1 in the message and from 0 in the list.
        Problem(key + " (line " + Str(i + 1) + ")",
                "defined again; the engine reads only line " + Str(first + 1) + ": " + list[first]);
      }
    }
  }

  // Flags that are meant to be on but are not exactly "true", and the two
  // texts that are tested for exactly "false".
  void CheckFlags() {
    static const std::set<std::string> kMeantTrue = {"true", "yes", "y", "on", "1", "t"};
    static const std::set<std::string> kMeantFalse = {"false", "no", "n", "off", "0", "f"};
    for (int i = 0; i < settings_.Count(); ++i) {
      const size_t eq = settings_[i].find('=');
      if (eq == std::string::npos) continue;
      const std::string key = settings_[i].substr(0, eq);
      // Only the first line of a key is judged, since later ones are never read; CheckDuplicates
      // reports those.
      if (settings_.IndexOfName(key) != i) continue;
      const SettingKeyMatch match = FindSettingKey(key);
      if (match.key == nullptr) continue;
      const std::string value = settings_[i].substr(eq + 1);
      std::string folded = value;
      // Spaces at both ends go and letters become small, so " Yes " is looked up as "yes". For a
      // value of nothing but spaces, the first erase removes everything and the second has nothing
      // left to do.
      folded.erase(0, folded.find_first_not_of(' '));
      folded.erase(folded.find_last_not_of(' ') + 1);
      std::transform(folded.begin(), folded.end(), folded.begin(),
                     [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
      // These two work the other way round: whatever is not exactly "false" counts as on, so the
      // slip to look for is an "off" or "No" that leaves them on.
      const bool exceptional =
          AnsiSameText(key, format::key::StartUpImage) || AnsiSameText(key, format::key::AllowBgFullScreen);
      // The raw value is compared but the folded one is looked up, so "True" is caught: it is
      // meant as on and still is not "true".
      if (match.key->form == KeyForm::kFlag && value != "true" && kMeantTrue.count(folded) != 0) {
        Problem(key, "'" + value + "' is not exactly \"true\"; the engine reads the flag as off");
      } else if (exceptional && value != "false" && kMeantFalse.count(folded) != 0) {
        Problem(key, "'" + value + "' is not exactly \"false\"; the engine reads it as on");
      }
    }
  }

  void CheckShow() {
    // Always read: by the saver's set-up, the slideshow set-up and the
    // configuration dialog.
    Embedded(format::key::ConfigPointer, format::key::ConfigSize, true);
    // The three counts are read even when their part of the show is off, so a missing one is
    // always reported. The values are handed on, so that the checks below need not read them
    // again.
    const std::optional<int32_t> trackCount = Setting(format::key::AudioNo);
    const std::optional<int32_t> logoCount = Setting(format::key::NumberOfLogos);
    const std::optional<int32_t> bgCount = Setting(format::key::BgImgCount);

    // A missing key leaves the start-up picture on, so its file and numbers are then required.
    if (settings_.Values(format::key::StartUpImage) != "false") {
      Embedded(format::key::StartUpPointer, format::key::StartUpSize, true,
               ParseBgFit(settings_.Values(format::key::StartUpFit)));
      // The results of such bare calls are dropped; they are made only so that a missing or
      // malformed number is reported.
      Setting(format::key::StartUpTransitionSpeed);
      Setting(format::key::StartUpDisplayTime);
      Effect(format::key::StartUpTransitionType);
      CheckPictureExtensions(format::key::StartUpFit, format::key::StartUpStepX, format::key::StartUpStepY);
    }
    // A part that is switched off is skipped as a whole, so its keys may be missing.
    if (Flag(format::key::BgEnabled)) CheckBackgrounds(bgCount);
    if (Flag(format::key::AudioEnabled)) CheckMusic(trackCount);
    if (Flag(format::key::ImageScr)) CheckLogos(logoCount);
    if (Flag(format::key::VideoScr)) CheckVideo();
    // An optional key is tested for presence first: leaving it out is fine, but an empty value is
    // reported like any other wrong one.
    if (settings_.IndexOfName(format::key::Scale) >= 0 && settings_.Values(format::key::Scale) != "screen")
      Problem(format::key::Scale,
              "'" + settings_.Values(format::key::Scale) + "' is not \"screen\"; sizes stay in pixels");
    if (settings_.IndexOfName(format::key::Monitors) >= 0) {
      const std::string monitors = settings_.Values(format::key::Monitors);
      platform::MonitorMode mode;
      if (!platform::ParseMonitorMode(monitors, mode))
        Problem(format::key::Monitors, "'" + monitors +
                                           "' is not \"primary\", \"mirror\", \"each\" or \"span\"; the show "
                                           "plays on the primary monitor");
    }
  }

  void CheckBackgrounds(std::optional<int32_t> count) {
    Count(format::key::BgImgCount, count, kMaxBgSlots, "background pictures the engine holds");
    if (count && *count == 0) Problem(format::key::BgImgCount, "backgrounds are on but there is no picture");
    // The count is clamped after it has been reported, so a negative or huge one neither breaks
    // the loop nor floods the report.
    const int n = count ? std::clamp(*count, 0, kMaxBgSlots) : 0;
    for (int i = 0; i < n; ++i) {
      for (const char* key :
           {format::key::BgImgSpeed, format::key::BgImgTrnTime, format::key::BgPosX, format::key::BgPosY})
        Setting(IndexedKey(key, i));
      Effect(IndexedKey(format::key::BgTranstype, i));
      for (const char* key : {format::key::BgBlockX, format::key::BgBlockY}) {
        const std::string name = IndexedKey(key, i);
        // Block sizes are required for each picture, whatever its effect, although ListTransitions
        // uses them only for block effects.
        if (auto v = Setting(name); v && *v <= 0) Problem(name, "a block size must be at least 1");
      }
      for (const char* key : {format::key::BgColorR, format::key::BgColorG, format::key::BgColorB}) {
        const std::string name = IndexedKey(key, i);
        if (auto v = Setting(name); v && (*v < 0 || *v > 255)) Problem(name, Str(*v) + " is outside 0..255");
      }
      Embedded(IndexedKey(format::key::BgPointer, i), IndexedKey(format::key::BgSize, i), true,
               ParseBgFit(settings_.Values(IndexedKey(format::key::BgFit, i))));
      CheckPictureExtensions(IndexedKey(format::key::BgFit, i), IndexedKey(format::key::BgStepX, i),
                             IndexedKey(format::key::BgStepY, i));
      OptionalSetting(IndexedKey(format::key::BgTransitionMs, i), 0);
      const std::string panZoomKey = IndexedKey(format::key::BgPanZoom, i);
      TPanZoomSetting panZoom;
      const std::string panZoomValue = settings_.Values(panZoomKey);
      if (settings_.IndexOfName(panZoomKey) >= 0 && !ParsePanZoom(panZoomValue, panZoom)) {
        std::string problem("'");
        problem.append(panZoomValue).append("' is not \"auto\", \"none\" or x,y,zoom,x,y,zoom; the picture stands still");
        Problem(panZoomKey, problem);
      }
      const std::string easingKey = IndexedKey(format::key::BgEasing, i);
      const std::string easing = settings_.Values(easingKey);
      if (settings_.IndexOfName(easingKey) >= 0 && easing != "ease" && easing != "linear" && easing != "ease-in" &&
          easing != "ease-out")
        Problem(easingKey, "'" + easing + "' is not an easing; the transition takes \"ease\"");
    }
    const std::string order = settings_.Values(format::key::BgOrder);
    if (settings_.IndexOfName(format::key::BgOrder) >= 0 && order != "shuffle")
      Problem(format::key::BgOrder, "'" + order + "' is not \"shuffle\"; the pictures keep their order");
    // The presence test is needed because Setting would report a missing seed, which is allowed to
    // be absent.
    if (settings_.IndexOfName(format::key::BgOrderSeed) >= 0) Setting(format::key::BgOrderSeed);
  }

  // An optional number: nullopt when the key is missing; a problem when it
  // is there and malformed or below min.
  std::optional<int32_t> OptionalSetting(const std::string& key, int32_t min) {
    // Without this test Setting would report the optional key as missing. A value below min is
    // reported and then raised: -5 with a min of 1 returns 1.
    if (settings_.IndexOfName(key) < 0) return std::nullopt;
    const std::optional<int32_t> value = Setting(key);
    if (value && *value < min) Problem(key, Str(*value) + " is below " + Str(min) + "; the engine takes " + Str(min));
    return value ? std::optional<int32_t>(std::max(*value, min)) : std::nullopt;
  }

  void CheckPictureExtensions(const std::string& fitKey, const std::string& stepXKey, const std::string& stepYKey) {
    const std::string fit = settings_.Values(fitKey);
    // ParseBgFit gives None for an unknown text and for a missing key alike, so only the presence
    // test tells a misspelling from a picture without a fit.
    if (settings_.IndexOfName(fitKey) >= 0 && ParseBgFit(fit) == TBgFit::None)
      Problem(fitKey, "'" + fit + "' is neither \"contain\" nor \"cover\"; the picture is shown at its own size");
    OptionalSetting(stepXKey, 1);
    OptionalSetting(stepYKey, 1);
  }

  // The screen given, or the package's "ReferenceScreen", or 1920 x 1080.
  std::pair<int, int> ReferenceScreen() const {
    // Both sides must be positive for the given screen to count; WindowsNotes passes 0 and 0 and
    // so gets the package's own screen or the default.
    if (screenWidth_ > 0 && screenHeight_ > 0) return {screenWidth_, screenHeight_};
    // "1280x720" is split at the first small "x" into 1280 and 720. When a part is no number or
    // not positive, the text is ignored without a problem.
    const std::string screen = settings_.Values(format::key::ReferenceScreen);
    const size_t x = screen.find('x');
    int32_t w = 0, h = 0;
    if (x != std::string::npos && TryStrToInt(screen.substr(0, x), w) && TryStrToInt(screen.substr(x + 1), h) && w > 0 &&
        h > 0)
      return {w, h};
    return {1920, 1080};
  }

  // Works out how long each background's transition takes on the reference screen. Captions and
  // the clock are checked from here as well, so the two early returns skip them too.
  void ListTransitions() {
    if (!Flag(format::key::BgEnabled)) return;
    int32_t count = 0;
    if (!TryStrToInt(settings_.Values(format::key::BgImgCount), count)) return;
    count = std::clamp(count, 0, kMaxBgSlots);
    const auto [width, height] = ReferenceScreen();
    report_.screenWidth = width;
    report_.screenHeight = height;
    std::string& out = report_.listing;
    out += "transitions on " + Str(width) + " x " + Str(height) + " (one step every " + Str(kBgStepIntervalMs) +
           " ms):\n";
    // Reads a number without reporting it, since CheckBackgrounds has already done so; a missing
    // or malformed one gives the fallback.
    auto number = [this](const std::string& key, int32_t fallback) {
      int32_t value = fallback;
      return TryStrToInt(settings_.Values(key), value) ? value : fallback;
    };
    for (int n = 0; n < count; ++n) {
      const std::string s = Str(n);
      const int effect = format::EffectNumber(number(IndexedKey(format::key::BgTranstype, n), -1));
      const std::optional<std::string_view> jpeg =
          EmbeddedBytes(IndexedKey(format::key::BgPointer, n), IndexedKey(format::key::BgSize, n));
      const std::optional<JpegSize> size =
          jpeg ? ReadJpegSize(std::vector<uint8_t>(jpeg->begin(), jpeg->end())) : std::nullopt;
      // Without a size there is no geometry to count steps in, so the background gets a line of
      // its own and no entry in report_.transitions. Entries therefore carry their slot, as their
      // position may differ from it.
      if (!size) {
        out += "  background " + s + ": the picture's size cannot be read\n";
        continue;
      }
      const TBgFit fit = ParseBgFit(settings_.Values(IndexedKey(format::key::BgFit, n)));
      const TFitSize fitted = FitSize(size->width, size->height, width, height, fit);
      TEffectGeometry g;
      g.FrameWidth = width;
      g.FrameHeight = height;
      // A full-screen or tiled picture covers the whole frame, so its fitted size and its offsets
      // play no part.
      if (Flag(IndexedKey(format::key::UseFullScreen, n)) || Flag(IndexedKey(format::key::BgTiled, n))) {
        g.RegionWidth = width;
        g.RegionHeight = height;
      } else {
        g.RegionWidth = fitted.Width;
        g.RegionHeight = fitted.Height;
        // Centred, then moved by twice the setting: on a screen 1920 wide, a picture 800 wide with
        // BgPosX 50 starts at 960 - 400 + 100 = 660. The doubling is done in 64 bits.
        g.PosX = static_cast<int32_t>(width / 2 - fitted.Width / 2 +
                                      2 * int64_t{number(IndexedKey(format::key::BgPosX, n), 0)});
        g.PosY = static_cast<int32_t>(height / 2 - fitted.Height / 2 +
                                      2 * int64_t{number(IndexedKey(format::key::BgPosY, n), 0)});
      }
      const bool blocks = IsBlockEffect(effect);
      // Block effects advance by the block size, the others by BgStepX, which defaults to
      // kPlainStep and is raised to at least 1.
      const int32_t stepX = blocks ? number(IndexedKey(format::key::BgBlockX, n), 0)
                                   : std::max(number(IndexedKey(format::key::BgStepX, n), kPlainStep), 1);
      const int32_t stepY = blocks ? number(IndexedKey(format::key::BgBlockY, n), 0)
                                   : std::max(number(IndexedKey(format::key::BgStepY, n), kPlainStep), 1);
      TransitionTime time;
      time.slot = n;
      time.effect = effect;
      // BgTransitionMs{n}: the blended effects' length; the classic
      // plain-step effects' step for this screen, as the engine works it out.
      const std::string timeKey = IndexedKey(format::key::BgTransitionMs, n);
      // An absent time and a time of 0 differ: absent leaves the classic effects at their own
      // step, while a negative or malformed value becomes 0.
      const std::optional<int32_t> transitionMs =
          settings_.Values(timeKey).empty() ? std::nullopt : std::optional<int32_t>(std::max(number(timeKey, 0), 0));
      // Blended effects take their steps from the time alone, with a default when none is set.
      // Classic effects use the step that StepForTime finds, the same in both directions; when
      // there is no time or it finds none, the step or block sizes above apply.
      if (TBgEffect::IsBlendEffect(effect)) {
        time.steps = TBgEffect::BlendSteps(transitionMs.value_or(kDefaultTransitionMs));
      } else if (const int32_t step = transitionMs ? StepForTime(effect, g, *transitionMs) : 0; step > 0) {
        time.steps = EffectStepCount(effect, g, step, step);
      } else {
        time.steps = EffectStepCount(effect, g, stepX, stepY);
      }
      // A negative step count means that the effect never ends, and it is kept as -1 instead of
      // being multiplied into a time.
      time.ms = time.steps < 0 ? -1 : time.steps * kBgStepIntervalMs;
      report_.transitions.push_back(time);
      out += "  background " + s + ": " +
             std::string(EffectName(effect).empty() ? "no effect" : EffectName(effect)) +
             (time.steps < 0 ? std::string(", never ends")
                             : ", " + Str(time.steps) + " steps, " + Str(time.ms) + " ms") +
             (TBgEffect::IsBlendEffect(effect)
                  ? ", " + EasingName(settings_.Values(IndexedKey(format::key::BgEasing, n)))
                  : "") +
             PanZoomText(settings_.Values(IndexedKey(format::key::BgPanZoom, n)),
                         settings_.Values(IndexedKey(format::key::BgFocus, n))) +
             (n == 0 && settings_.Values(format::key::StartUpImage) == "false" ? " (the first time: at once)"
                                                                               : "") +
             "\n";
      // Comes after the background's own line because it adds an indented line below it in the
      // same listing.
      CheckCaption(n);
    }
    CheckClock();
  }

  // A caption as it will appear, and whether its mask can be read.
  void CheckCaption(int n) {
    const std::string pointer = IndexedKey(kCaptionPointer, n);
    // Captions are optional, so a missing pointer is no problem.
    if (directory_.Values(pointer).empty()) return;
    const std::optional<std::string_view> bytes = EmbeddedBytes(pointer, IndexedKey(kCaptionSize, n));
    TTextMask mask;
    // EmbeddedBytes fails silently, so this one message stands for bad numbers as well as for a
    // mask that cannot be parsed.
    if (!bytes || !ParseTextMask(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), mask)) {
      Problem(pointer, "is no caption mask the engine can read");
      return;
    }
    // The setting is stored in Latin-1 and the listing is UTF-8, so the text is converted on the
    // way.
    report_.listing += "    caption: \"" + Latin1ToUtf8(settings_.Values(IndexedKey(kCaptionText, n))) + "\" (" +
                       Str(mask.Width) + " x " + Str(mask.Height) + " at " + Str(kTextReferenceHeight) + " lines)\n";
  }

  // The clock's format as the packer read it, and its glyphs.
  void CheckClock() {
    const std::string layout = settings_.Values(kClockLayout);
    if (layout.empty()) return;
    std::string format;
    // The layout is a list of numbers: a negative one is a format letter, a positive one below 256
    // a character. "-72,58,-77" becomes "%H:%M", as 72 is H, 58 the colon and 77 M. Larger numbers
    // show as "?", and items that are no number are left out.
    for (size_t start = 0; start < layout.size();) {
      // After the last item there is no comma; min then gives the end of the text, and the next
      // start lies beyond it and ends the loop.
      const size_t comma = std::min(layout.find(',', start), layout.size());
      int32_t item = 0;
      if (TryStrToInt(layout.substr(start, comma - start), item))
        format += item < 0 ? "%" + std::string(1, static_cast<char>(-item))
                           : item < 256 ? Latin1ToUtf8(std::string(1, static_cast<char>(item))) : "?";
      start = comma + 1;
    }
    int32_t glyphs = 0;
    TryStrToInt(settings_.Values(kClockGlyphCount), glyphs);
    int readable = 0;
    // Clamped to the most glyphs allowed, so a wild count cannot make the loop run on.
    for (int32_t k = 0; k < std::clamp(glyphs, 0, kMaxClockGlyphs); ++k) {
      const std::optional<std::string_view> bytes =
          EmbeddedBytes(IndexedKey(kClockGlyphPointer, k), IndexedKey(kClockGlyphSize, k));
      TTextMask mask;
      if (bytes && ParseTextMask(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), mask)) ++readable;
      else Problem(IndexedKey(kClockGlyphPointer, k), "is no glyph mask the engine can read");
    }
    report_.listing += "clock: \"" + format + "\", " + Str(readable) + " glyphs\n";
  }


  void CheckMusic(std::optional<int32_t> count) {
    if (count && *count <= 0) Problem(format::key::AudioNo, "music is on but there is no track");
    // Tracks have no upper limit here, unlike pictures and logos, so the count may reach two
    // thousand million; that is why the loop below runs over a chosen set instead of all the
    // numbers.
    const int64_t n = count ? std::max(*count, 0) : 0;
    // A track whose four keys are all missing gives the same four problems
    // as any other such track: the first few tracks and those with a key
    // of their own are checked one by one, the others only counted.
    static const char* const kTrackKeys[] = {format::key::AudioPointer, format::key::AudioCount,
                                             format::key::TimeBetweenTracks, format::key::AudioFile};
    std::set<int64_t> tracks;
    for (int64_t i = 0; i < std::min(n, kListedPerKind + 1); ++i) tracks.insert(i);
    for (const char* literal : kTrackKeys) {
      // Each name is looked for in both lists, so a key that stands in the wrong one still gets
      // its track checked.
      for (const TStringList* list : {&directory_, &settings_}) {
        for (int64_t i : IndicesOf(*list, literal)) {
          // Keys numbered at or beyond the count belong to no track and are passed over.
          if (i < n) tracks.insert(i);
        }
      }
    }
    for (const int64_t i : tracks) {
      const std::string s = Str(i);
      Embedded(IndexedKey(format::key::AudioPointer, i), IndexedKey(format::key::AudioCount, i), false);
      Setting(IndexedKey(format::key::TimeBetweenTracks, i));
      // The engine takes the file type from the last four characters.
      const std::string file = settings_.Values(IndexedKey(format::key::AudioFile, i));
      const std::string ext = file.size() >= 4 ? file.substr(file.size() - 4) : file;
      // ".mp3", or "flac" after a dot, to which the engine adds its own.
      const size_t first = !ext.empty() && ext[0] == '.' ? 1 : 0;
      // "song.mp3" gives ".mp3" and passes by its own dot; "song.flac" gives "flac" and passes by
      // the dot before it; "songmp3" gives "gmp3" with no dot in either place and is refused.
      bool plain = ext.size() == 4 && (first == 1 || (file.size() >= 5 && file[file.size() - 5] == '.'));
      // The cast matters: isalnum is undefined for a negative char, which a letter outside ASCII
      // can be.
      for (size_t k = first; plain && k < ext.size(); ++k) plain = std::isalnum(static_cast<unsigned char>(ext[k])) != 0;
      if (!plain) {
        Problem(IndexedKey(format::key::AudioFile, i),
                "'" + file + "' does not end in a dot and three or four letters or digits");
        // Without a usable extension the track cannot be opened as the engine would open it, so
        // Media is not called.
        continue;
      }
      Media(IndexedKey(format::key::AudioPointer, i), IndexedKey(format::key::AudioCount, i),
            ext[0] == '.' ? ext : "." + ext, MediaRole::kTrack, "track " + s);
    }
    // A track left out of the set lacks all four keys, so each kind grows by the number left out.
    // With 1000 tracks and no keys at all, 11 are checked and 989 added here, and Run reports ten
    // and "990 more".
    for (const char* literal : kTrackKeys) Unlisted(literal, n - static_cast<int64_t>(tracks.size()));
  }

  void CheckLogos(std::optional<int32_t> count) {
    Count(format::key::NumberOfLogos, count, kMaxLogos, "logos the engine holds");
    const int n = count ? std::clamp(*count, 0, kMaxLogos) : 0;
    for (int l = 0; l < n; ++l) {
      const TMotionKeys motionKeys = LogoMotionKeys(l);
      for (const char* key : {format::key::BigWidthLogo, format::key::BigHeightLogo}) {
        const std::string name = IndexedKey(key, l);
        // A box that is too small gets this problem; only a positive side goes on to the upper
        // bound.
        if (auto v = Setting(name); v && *v <= 0) Problem(name, "a logo box must be at least 1 pixel");
        else if (v) Side(name, *v);
      }
      const std::optional<int32_t> frames = Setting(IndexedKey(format::key::NumberLogo, l));
      Count(IndexedKey(format::key::NumberLogo, l), frames, kMaxFrames, "frames a logo holds");
      // The options are read from index 1 to 8; index 0 is not used here or for the video.
      for (int k = 1; k <= 8; ++k) Setting(motionKeys.Options[k]);
      Setting(motionKeys.Mode);
      const bool masks = Flag(IndexedKey(format::key::LogoMaskEnabled, l));
      const int fn = frames ? std::clamp(*frames, 0, kMaxFrames) : 0;
      for (int f = 0; f < fn; ++f) {
        Effect(FrameKey(format::key::TransitionType, f, l));
        for (const char* name : {format::key::TransitionSpeed, format::key::DisplayTime})
          Setting(FrameKey(name, f, l));
        for (const char* name : {format::key::LogoWidth, format::key::LogoHeight}) {
          if (auto v = Setting(FrameKey(name, f, l))) Side(FrameKey(name, f, l), *v);
        }
        Embedded(FrameKey(format::key::Image, f, l), FrameKey(format::key::SizeImage, f, l), true);
        // A mask must be there only when both the logo's switch and the frame's own are on.
        if (masks && Flag(FrameKey(format::key::MaskEnabled, f, l)))
          Embedded(FrameKey(format::key::Mask, f, l), FrameKey(format::key::SizeMask, f, l), true);
      }
    }
  }

  void CheckVideo() {
    const TMotionKeys motionKeys = VideoMotionKeys();
    Setting(motionKeys.Mode);
    for (int k = 1; k <= 8; ++k) Setting(motionKeys.Options[k]);
    for (const char* key : {format::key::VidHSize, format::key::VidVSize}) {
      if (auto v = Setting(key); v && *v <= 0) Problem(key, "the video panel must be at least 1 pixel");
      else if (v) Side(key, *v);
    }
    Setting(format::key::VidPosX);
    Setting(format::key::VidPosY);
    // The clip is tested for its place and length only; Media below opens it.
    Embedded(format::key::VideoPointer, format::key::VideoCount, false);
    // The engine names the clip's file by "VideoType" when it is there.
    std::string type = settings_.Values(format::key::VideoType);
    // Cut to the last four characters as for a track: "mpeg" stays as it is and gets its dot
    // below, while "clip.mp4" becomes ".mp4".
    if (type.size() > 4) type = type.substr(type.size() - 4);
    // An empty type is not plain and falls back to ".avi" below. Reading type[0] is still allowed
    // then, as a std::string gives a zero character at its end.
    bool plain = !type.empty();
    for (size_t k = type[0] == '.' ? 1 : 0; plain && k < type.size(); ++k)
      plain = std::isalnum(static_cast<unsigned char>(type[k])) != 0;
    const std::string extension = !plain ? ".avi" : type[0] == '.' ? type : "." + type;
    Media(format::key::VideoPointer, format::key::VideoCount, extension, MediaRole::kClip, "the clip");
  }

  // The whole file from its first byte; the offsets in the directory and DataPointer count from
  // there, not from the start of the directory.
  std::string bytes_;
  int screenWidth_;
  int screenHeight_;
  bool decodePictures_;
  TStringList directory_;
  TStringList settings_;
  InspectReport report_;
  // Keys that already have a problem, including those over the limit per kind, so a key is counted
  // once however often it is checked.
  std::set<std::string> reported_;
  std::map<std::string, int64_t> kindCounts_;
  std::map<std::string, int64_t> kindListed_;
  std::string media_;  // the listing's lines of the tracks and the clip
};

}  // namespace

// Screen sides that are not both positive leave the choice of the reference screen to the package.
InspectReport InspectPackage(const std::string& path, int screenWidth, int screenHeight) {
  const std::vector<uint8_t> file = ReadRegularFile(path, kMaxPackageEnd);
  return Inspector(std::string(file.begin(), file.end()), screenWidth, screenHeight).Run();
}

std::vector<std::string> WindowsNotes(const std::string& path) {
  const std::vector<uint8_t> file = ReadRegularFile(path, kMaxPackageEnd);
  // Runs the full inspection but keeps only the notes, so problems are dropped. Pictures are not
  // decoded, as they add nothing to the notes.
  return Inspector(std::string(file.begin(), file.end()), 0, 0, false).Run().windows;
}
