#pragma once
// The keys of a show package: the names the engine reads, the configuration
// dialog reads, and the packer writes and checks, all from the one list in
// keys.def. Information shared by reader and writer; no other file spells a
// key.
//
//   ReadFlag(settings, format::key::VideoScr)
//   ReadNumber(settings, IndexedKey(format::key::BgTranstype, n))
//   ReadNumber(settings, FrameKey(format::key::DisplayTime, f, l))

#include <cstdint>
#include <string>
#include <string_view>

namespace format {

// The form of a key's value.
enum class KeyKind { Flag, Number, Text };
// The decimal indices after a key's name: none; a music track, background
// picture or clock glyph; a logo; a frame and then its logo.
enum class KeyIndex { None, Slot, Logo, Frame };

// The section of the directory's keys; the settings block's run from 1 to
// kSettingsSections (layout.h).
inline constexpr int kDirectorySection = 0;

namespace key {
// One constant per key, spelled as in the package: format::key::BgPointer
// is "BgPointer", the name that IndexedKey completes. Pointers to the
// literals, so that they stand wherever a literal stood (a std::string, a
// string_view, a const char*) and the program holds each spelling once, as
// it holds a literal.
#define X(Name, Section, Kind, Index) inline constexpr const char* Name = #Name;
#include "show/format/keys.def"
#undef X
}  // namespace key

// The configuration dialog's texts, Text1 to Text4.
inline constexpr const char* kTextKeys[] = {key::Text1, key::Text2, key::Text3, key::Text4};

// A key of the list, for the packer's table and the tests.
struct KeyRow {
  std::string_view name;
  int section;
  KeyKind kind;
  KeyIndex index;
};
inline constexpr KeyRow kKeys[] = {
#define X(Name, Section, Kind, Index) {key::Name, Section, KeyKind::Kind, KeyIndex::Index},
#include "show/format/keys.def"
#undef X
};

// A key's name pattern as the packer's table writes it, "{}" for each
// index: ZEMBRA_KEY_PATTERN_Frame(TransitionType) is "TransitionType{}Logo{}".
#define ZEMBRA_KEY_PATTERN_None(Name) #Name
#define ZEMBRA_KEY_PATTERN_Slot(Name) #Name "{}"
#define ZEMBRA_KEY_PATTERN_Logo(Name) #Name "{}"
#define ZEMBRA_KEY_PATTERN_Frame(Name) #Name "{}Logo{}"

// The word before the logo index of a frame's key (between the frame
// index and the logo index) and of a logo's option key.
inline constexpr const char* kFrameLogo = "Logo";

// The motion keys of the clip and of a logo are numbered options 1..13
// (there is no option 9: the mode takes its place, "VidEffect" and
// EffectLogo{l}): the clip's are kVideoOption and the number
// ("VidOption8"), a logo's kLogoOption, the number, kFrameLogo and the logo
// ("Option8Logo0").
inline constexpr const char* kVideoOption = "VidOption";
inline constexpr const char* kLogoOption = "Option";
static_assert(std::string_view(key::VidOption13).starts_with(kVideoOption));
static_assert(std::string_view(key::Option13Logo).starts_with(kLogoOption));
static_assert(std::string_view(key::Option13Logo).ends_with(kFrameLogo));

}  // namespace format

// An indexed key: the name followed by the index in decimal without leading
// zeros ("BgPointer" and 3 give BgPointer3, "Option8Logo" and 0 give
// Option8Logo0).
std::string IndexedKey(std::string_view name, int32_t index);
// A key of frame f of logo l: "TransitionType", 1 and 0 give
// TransitionType1Logo0.
std::string FrameKey(std::string_view name, int32_t f, int32_t l);

// The keys of an element's motion: the clip's "VidEffect" and "VidOption1"
// to "VidOption13", or logo l's "EffectLogo{l}" and "Option1Logo{l}" to
// "Option13Logo{l}". There is no option 9: the mode takes its place.
struct TMotionKeys {
  std::string Mode;
  std::string Options[14];  // Options[1] .. Options[13]; [0] and [9] stay empty
  // The clip's set-up reads its mode before its options, a logo's in the
  // place of option 9; the first malformed key read is the one reported.
  bool ModeFirst = false;
};
TMotionKeys VideoMotionKeys();
TMotionKeys LogoMotionKeys(int32_t l);
