/*
 * Fills a caption template from a photo's fields in two stages. Parse cuts the text into literals
 * and fields and throws on anything malformed; Value then looks up the text of each field, where
 * an empty result means the photo lacks it. FormatCaption joins the fields that are present and
 * drops the separators of the others. CheckCaptionTemplate runs the parse alone, so both entry
 * points reject the same templates.
 */
#include "pack/lib/caption_template.h"

#include <clocale>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

// Parse accepts these names and Value maps them to data; a name added only here would parse but
// come out empty.
constexpr const char* kFields[] = {"date", "time",    "title", "description", "place", "city", "region",
                                   "country", "folder", "file", "camera", "n", "count"};

struct Piece {
  bool field = false;
  std::string text;    // the literal, or the field's name
  std::string format;  // after the colon
};

// Returns literals at even indexes and fields at odd ones, beginning and ending with a literal.
// FormatCaption's index arithmetic depends on this.
std::vector<Piece> Parse(const std::string& text) {
  std::vector<Piece> pieces;
  std::string literal;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Doubled braces must be tested before single ones, so "{{date}}" becomes the plain text
    // "{date}" and not a field.
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
      literal += c;
      ++i;
      continue;
    }
    if (c == '}') throw CaptionTemplateError("a '}' without its '{' (write }} for a brace)");
    if (c != '{') {
      literal += c;
      continue;
    }
    const size_t end = text.find('}', i);
    if (end == std::string::npos) throw CaptionTemplateError("a '{' without its '}' (write {{ for a brace)");
    const std::string inside = text.substr(i + 1, end - i - 1);
    const size_t colon = inside.find(':');
    // Only the first colon splits, so "time:%H:%M" gives the name "time" and the format "%H:%M".
    Piece piece{true, inside.substr(0, colon), colon == std::string::npos ? std::string() : inside.substr(colon + 1)};
    bool known = false;
    for (const char* name : kFields) known = known || piece.text == name;
    if (!known) {
      std::string names;
      for (const char* name : kFields) names += std::string(names.empty() ? "" : ", ") + "{" + name + "}";
      throw CaptionTemplateError("unknown field {" + piece.text + "}; the fields are " + names);
    }
    if (!piece.format.empty() && piece.text != "date" && piece.text != "time")
      throw CaptionTemplateError("only {date} and {time} take a format, not {" + piece.text + "}");
    // Pushed even when empty, as between two adjacent fields, to keep the alternation.
    pieces.push_back(Piece{false, literal, {}});
    literal.clear();
    pieces.push_back(std::move(piece));
    i = end;
  }
  pieces.push_back(Piece{false, literal, {}});
  return pieces;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::string Strftime(const std::string& format, const PhotoMetadata& p) {
  // Month and day names in the user's language.
  static std::once_flag localeSet;
  std::call_once(localeSet, [] { std::setlocale(LC_TIME, ""); });
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  // timegm fills in the weekday and the day of the year.
  std::tm full = tm;
  // timegm normalises the struct it is given, so it works on a copy and only the two derived
  // values are taken back.
  timegm(&full);
  tm.tm_wday = full.tm_wday;
  tm.tm_yday = full.tm_yday;
  char out[512];
  // strftime returns 0 when the result does not fit the buffer, and the field then counts as
  // missing. The trim removes the blank that %e puts before a one-digit day.
  const size_t n = std::strftime(out, sizeof out, format.c_str(), &tm);
  return Trim(std::string(out, n));
}

std::string Place(const PhotoMetadata& p) {
  std::string place;
  for (const std::string* part : {&p.city, &p.region, &p.country}) {
    if (part->empty()) continue;
    place += (place.empty() ? "" : ", ") + *part;
  }
  return place;
}

std::string Value(const Piece& piece, const CaptionFields& f) {
  const PhotoMetadata& p = f.photo;
  const std::string& name = piece.text;
  if (name == "date") return p.hasDate ? Strftime(piece.format.empty() ? "%e %B %Y" : piece.format, p) : "";
  if (name == "time") return p.hasTime ? Strftime(piece.format.empty() ? "%H:%M" : piece.format, p) : "";
  if (name == "title") return p.title;
  if (name == "description") return p.description;
  if (name == "place") return Place(p);
  if (name == "city") return p.city;
  if (name == "region") return p.region;
  if (name == "country") return p.country;
  if (name == "folder") return f.folder;
  if (name == "file") return f.file;
  if (name == "camera") return p.camera;
  if (name == "n") return f.n > 0 ? std::to_string(f.n) : "";
  if (name == "count") return f.count > 0 ? std::to_string(f.count) : "";
  return {};
}

}  // namespace

void CheckCaptionTemplate(const std::string& text) { Parse(text); }

std::string FormatCaption(const std::string& text, const CaptionFields& fields) {
  const std::vector<Piece> pieces = Parse(text);
  // pieces alternate: literal, field, literal, ..., literal.
  if (pieces.size() == 1) return Trim(pieces[0].text);
  std::string body;
  bool any = false;
  // With no city, "{title}, {city} - {country}" gives the title, then " - ", then the country: the
  // ", " belongs to the skipped city.
  for (size_t i = 1; i + 1 < pieces.size(); i += 2) {
    const std::string value = Value(pieces[i], fields);
    if (value.empty()) continue;
    // The separator is the literal just before this field; the first field
    // present takes none.
    if (any) body += pieces[i - 1].text;
    body += value;
    any = true;
  }
  if (!any) return {};
  return Trim(pieces.front().text + body + pieces.back().text);
}
