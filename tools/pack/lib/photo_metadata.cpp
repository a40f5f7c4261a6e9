/*
 * Builds a photo's caption data in two stages: the raw EXIF, XMP and IPTC blocks are cut out of
 * the picture's bytes, by walking a JPEG's segments directly or through libvips for other formats,
 * and then one reader for each block fills a shared PhotoMetadata. The order of the readers
 * decides which source wins. EXIF goes first, IPTC fills only what is still empty, and XMP
 * replaces texts by its own non-blank ones but supplies a date only when none was found. Texts
 * become UTF-8 and are trimmed on the way.
 */
#include "pack/lib/photo_metadata.h"

#include <libexif/exif-data.h>
#include <vips/vips.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "pack/lib/picture_import.h"

namespace {

std::string Trim(std::string s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the sequence length; a stray continuation byte gives 0 and
    // fails. A Latin-1 E9 looks like the start of three bytes, so followed by a space it is
    // rejected and AsUtf8 converts the text instead.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

// Text of unknown encoding as UTF-8: kept when it is UTF-8, otherwise read
// as Latin-1 (what older cameras and IPTC records write).
std::string AsUtf8(const std::string& s) { return IsUtf8(s) ? s : Latin1ToUtf8(s); }

// One pass, and what was decoded is not scanned again: "&amp;lt;" becomes "&lt;", not "<". An
// ampersand that starts none of the five names is copied as it is.
std::string DecodeEntities(const std::string& s) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool done = false;
    if (s[i] == '&') {
      for (const auto& [name, ch] : kEntities) {
        if (s.compare(i, std::strlen(name), name) == 0) {
          out += ch;
          i += std::strlen(name);
          done = true;
          break;
        }
      }
    }
    if (!done) out += s[i++];
  }
  return out;
}

// "2024:06:01 10:00:00" (EXIF), "2024-06-01T10:00:00" (XMP) or "20240601"
// with "100000" (IPTC).
bool ParseDate(const std::string& text, PhotoMetadata& m) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // The skipped separators do not count in got: a date alone gives 3, one with hours and minutes
  // 5, with seconds 6. "20240601" stops at the first separator with 1, so the pattern without
  // separators is tried next.
  int got = std::sscanf(text.c_str(), "%4d%*[:-]%2d%*[:-]%2d%*[ T]%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s);
  if (got < 3) got = std::sscanf(text.c_str(), "%4d%2d%2d", &y, &mo, &d);
  if (got < 3 || y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31) return false;
  // Nothing is stored before the checks pass, so a rejected text leaves m as it was and a later
  // block can still give the date.
  m.hasDate = true;
  m.year = y;
  m.month = mo;
  m.day = d;
  // Hours and minutes are needed for a time; missing or impossible seconds become 0, while 60, a
  // leap second, is kept.
  if (got >= 5 && h >= 0 && h < 24 && mi >= 0 && mi < 60) {
    m.hasTime = true;
    m.hour = h;
    m.minute = mi;
    m.second = got >= 6 && s >= 0 && s < 61 ? s : 0;
  }
  return true;
}

struct Blocks {
  std::vector<uint8_t> exif;  // starting "Exif\0\0"
  std::string xmp;
  std::vector<uint8_t> iptc;  // IIM datasets
};

// These reads check no bounds: callers first make sure that 2 or 4 bytes are there.
uint32_t Be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t Be32(const uint8_t* p) { return (Be16(p) << 16) | Be16(p + 2); }

// The IPTC record inside a Photoshop APP13 block (image resource 0x0404).
void PhotoshopIptc(const uint8_t* p, size_t n, std::vector<uint8_t>& iptc) {
  size_t i = 0;
  // 12 bytes is the smallest resource: signature 4, id 2, empty padded name 2, size 4.
  while (i + 12 <= n && std::memcmp(p + i, "8BIM", 4) == 0) {
    const uint32_t id = Be16(p + i + 4);
    size_t at = i + 6;
    const size_t nameLength = p[at];
    // The sum covers the length byte and rounds up: a name of 0 takes 2 bytes, of 3 takes 4, of 4
    // takes 6.
    at += (nameLength + 2) & ~size_t{1};  // a Pascal string padded to even
    if (at + 4 > n) return;
    const uint32_t size = Be32(p + at);
    at += 4;
    // at is no more than n here, so the subtraction cannot wrap, as adding a huge size to at could
    // where size_t has 32 bits.
    if (size > n - at) return;
    if (id == 0x0404) {
      iptc.assign(p + at, p + at + size);
      return;
    }
    // Data of odd size is followed by a padding byte that size does not count.
    i = at + size + (size & 1);
  }
}

void JpegBlocks(const std::vector<uint8_t>& b, Blocks& blocks) {
  // The zero that ends each of these literals belongs to the signature in the file, so sizeof,
  // which counts it, is both the length to compare and the start of the payload.
  static const char kXmp[] = "http://ns.adobe.com/xap/1.0/";
  static const char kPhotoshop[] = "Photoshop 3.0";
  // Skips the start-of-image marker, which the caller has checked.
  size_t i = 2;
  while (i + 4 <= b.size() && b[i] == 0xFF) {
    const uint8_t marker = b[i + 1];
    if (marker == 0xDA || marker == 0xD9) break;  // the picture's data: no more blocks
    // The length counts its own two bytes but not the marker: a length of 16 means 14 bytes of
    // data, and the next segment starts 18 bytes on.
    const size_t length = Be16(&b[i + 2]);
    if (length < 2 || i + 2 + length > b.size()) break;
    const uint8_t* data = &b[i + 4];
    const size_t n = length - 2;
    // EXIF and XMP share the APP1 marker, so the signature tells them apart. The first EXIF block
    // is kept, while a later XMP packet replaces an earlier one.
    if (marker == 0xE1 && n > 6 && std::memcmp(data, "Exif\0\0", 6) == 0 && blocks.exif.empty()) {
      blocks.exif.assign(data, data + n);
    } else if (marker == 0xE1 && n > sizeof kXmp && std::memcmp(data, kXmp, sizeof kXmp) == 0) {
      blocks.xmp.assign(reinterpret_cast<const char*>(data) + sizeof kXmp, n - sizeof kXmp);
    } else if (marker == 0xED && n > sizeof kPhotoshop && std::memcmp(data, kPhotoshop, sizeof kPhotoshop) == 0) {
      PhotoshopIptc(data + sizeof kPhotoshop, n - sizeof kPhotoshop, blocks.iptc);
    }
    i += 2 + length;
  }
}

void VipsBlocks(const std::vector<uint8_t>& b, Blocks& blocks) {
  static std::once_flag started;
  static bool ok = false;
  // Runs once for the process, whichever thread comes first; after a failure, later calls return
  // without blocks instead of trying again.
  std::call_once(started, [] { ok = VIPS_INIT("zembra-pack") == 0; });
  if (!ok) return;
  VipsImage* image = vips_image_new_from_buffer(b.data(), b.size(), "", nullptr);
  if (image == nullptr) {
    // The error text is shared by the whole process; left there, it could be reported as the
    // reason for another picture's failure.
    ClearPictureLibraryErrors();
    return;
  }
  const void* data = nullptr;
  size_t size = 0;
  // Asking for the type first keeps an absent field from adding to libvips's error text. The blob
  // stays the image's own, so it is copied before the image is released.
  if (vips_image_get_typeof(image, "exif-data") && vips_image_get_blob(image, "exif-data", &data, &size) == 0)
    blocks.exif.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  if (vips_image_get_typeof(image, "xmp-data") && vips_image_get_blob(image, "xmp-data", &data, &size) == 0)
    blocks.xmp.assign(static_cast<const char*>(data), size);
  if (vips_image_get_typeof(image, "iptc-data") && vips_image_get_blob(image, "iptc-data", &data, &size) == 0) {
    const auto* p = static_cast<const uint8_t*>(data);
    // The field may hold a whole Photoshop block, its resources without the header, or bare
    // datasets; 14 is the header with its zero byte.
    if (size > 14 && std::memcmp(p, "Photoshop 3.0", 14) == 0) PhotoshopIptc(p + 14, size - 14, blocks.iptc);
    else if (size >= 4 && std::memcmp(p, "8BIM", 4) == 0) PhotoshopIptc(p, size, blocks.iptc);
    else blocks.iptc.assign(p, p + size);
  }
  g_object_unref(image);
}

std::string ExifText(ExifData* data, ExifTag tag) {
  ExifEntry* entry = exif_data_get_entry(data, tag);
  if (entry == nullptr) return {};
  char value[1024] = {};
  exif_entry_get_value(entry, value, sizeof value);
  return Trim(AsUtf8(value));
}

void ReadExif(const std::vector<uint8_t>& exif, PhotoMetadata& m) {
  if (exif.empty()) return;
  const std::unique_ptr<ExifData, void (*)(ExifData*)> data(
      exif_data_new_from_data(exif.data(), static_cast<unsigned int>(exif.size())), exif_data_unref);
  if (!data) return;
  std::string date = ExifText(data.get(), EXIF_TAG_DATE_TIME_ORIGINAL);
  // A date starting with "0000" counts as absent, so the general date tag is tried, and the same
  // test is applied to it below.
  if (date.empty() || date.compare(0, 4, "0000") == 0) date = ExifText(data.get(), EXIF_TAG_DATE_TIME);
  if (!date.empty() && date.compare(0, 4, "0000") != 0) ParseDate(date, m);
  const std::string make = ExifText(data.get(), EXIF_TAG_MAKE);
  const std::string model = ExifText(data.get(), EXIF_TAG_MODEL);
  // Most models already begin with the maker's name ("Canon EOS R5").
  m.camera = model.empty() ? make : (make.empty() || model.compare(0, make.size(), make) == 0) ? model
                                                                                             : make + " " + model;
  // Assigned without a test, which loses nothing only because this reader runs before the others.
  m.description = ExifText(data.get(), EXIF_TAG_IMAGE_DESCRIPTION);
}

// IPTC IIM: datasets 0x1C, record, number, a 16-bit length, the value.
void ReadIptc(const std::vector<uint8_t>& iptc, PhotoMetadata& m) {
  // Date and time are separate datasets that may come in either order, so they are joined after
  // the loop.
  std::string date, time;
  for (size_t i = 0; i + 5 <= iptc.size();) {
    if (iptc[i] != 0x1C) break;
    const uint8_t record = iptc[i + 1], number = iptc[i + 2];
    const size_t length = Be16(&iptc[i + 3]);
    // The high bit marks an extended dataset, whose length is written differently; reading stops
    // there and keeps what was found.
    if ((length & 0x8000) != 0 || i + 5 + length > iptc.size()) break;
    const std::string value(reinterpret_cast<const char*>(&iptc[i + 5]), length);
    // Advances before the record test, so that skipping a dataset still moves on.
    i += 5 + length;
    if (record != 2) continue;
    const std::string text = Trim(AsUtf8(value));
    if (number == 5 && m.title.empty()) m.title = text;
    if (number == 120 && m.description.empty()) m.description = text;
    if (number == 90 && m.city.empty()) m.city = text;
    if (number == 95 && m.region.empty()) m.region = text;
    if (number == 101 && m.country.empty()) m.country = text;
    if (number == 55) date = text;
    if (number == 60) time = text;
  }
  if (!m.hasDate && !date.empty()) {
    // Parsed into a scratch object, so only the day reaches m; the time comes from its own
    // dataset.
    PhotoMetadata dated;
    if (ParseDate(date, dated)) {
      m.hasDate = true;
      m.year = dated.year;
      m.month = dated.month;
      m.day = dated.day;
      int h = 0, mi = 0, s = 0;
      // Two numbers are enough: "1000" gives 10:00:00, and in "100000+0200" the zone is ignored.
      if (std::sscanf(time.c_str(), "%2d%2d%2d", &h, &mi, &s) >= 2 && h < 24 && mi < 60) {
        m.hasTime = true;
        m.hour = h;
        m.minute = mi;
        m.second = s < 61 ? s : 0;
      }
    }
  }
}

void ReadXmp(const std::string& xmp, PhotoMetadata& m) {
  if (xmp.empty()) return;
  // A property that is absent or blank leaves what EXIF or IPTC gave.
  auto take = [&xmp](std::string& field, const char* name) {
    const std::string value = Trim(XmpProperty(xmp, name));
    if (!value.empty()) field = value;
  };
  take(m.title, "dc:title");
  take(m.description, "dc:description");
  take(m.city, "photoshop:City");
  take(m.region, "photoshop:State");
  take(m.country, "photoshop:Country");
  if (m.country.empty()) take(m.country, "Iptc4xmpCore:CountryName");
  if (!m.hasDate) {
    std::string date = XmpProperty(xmp, "exif:DateTimeOriginal");
    if (date.empty()) date = XmpProperty(xmp, "photoshop:DateCreated");
    if (date.empty()) date = XmpProperty(xmp, "xmp:CreateDate");
    if (!date.empty()) ParseDate(date, m);
  }
}

}  // namespace

// Searches the packet as text instead of parsing the XML, trying each occurrence of name until one
// has the form of an attribute or an element.
std::string XmpProperty(const std::string& packet, const std::string& name) {
  // As an attribute: name="value" (or with single quotes).
  for (size_t at = packet.find(name); at != std::string::npos; at = packet.find(name, at + 1)) {
    // Passes over the name inside a longer one or in a closing tag, where a letter or a slash
    // comes before it.
    const bool starts = at == 0 || std::strchr(" \t\r\n<", packet[at - 1]) != nullptr;
    size_t i = at + name.size();
    if (!starts) continue;
    while (i < packet.size() && std::strchr(" \t\r\n", packet[i]) != nullptr) ++i;
    if (i < packet.size() && packet[i] == '=' && packet[at - 1] != '<') {
      ++i;
      while (i < packet.size() && std::strchr(" \t\r\n", packet[i]) != nullptr) ++i;
      if (i >= packet.size() || (packet[i] != '"' && packet[i] != '\'')) continue;
      // The value ends at the same kind of quote that opened it, so the other kind may stand
      // inside.
      const size_t end = packet.find(packet[i], i + 1);
      if (end == std::string::npos) return {};
      return AsUtf8(DecodeEntities(packet.substr(i + 1, end - i - 1)));
    }
    // As an element: <name ...>value</name>, or the first list item in it.
    if (packet[at - 1] == '<') {
      const size_t open = packet.find('>', i);
      // An element closed in its own tag has no value, so the search goes on.
      if (open == std::string::npos || packet[open - 1] == '/') continue;
      const size_t close = packet.find("</" + name, open);
      if (close == std::string::npos) return {};
      std::string inner = packet.substr(open + 1, close - open - 1);
      // For a list such as <rdf:Alt><rdf:li xml:lang="x-default">Lake</rdf:li></rdf:Alt>, inner is
      // narrowed to "Lake".
      const size_t li = inner.find("<rdf:li");
      if (li != std::string::npos) {
        const size_t liOpen = inner.find('>', li);
        const size_t liClose = inner.find("</rdf:li", liOpen == std::string::npos ? li : liOpen);
        if (liOpen == std::string::npos || liClose == std::string::npos) return {};
        inner = inner.substr(liOpen + 1, liClose - liOpen - 1);
      }
      // Markup still left means a nested structure, not a plain text.
      if (inner.find('<') != std::string::npos) return {};
      return AsUtf8(DecodeEntities(inner));
    }
  }
  return {};
}

PhotoMetadata ReadPhotoMetadata(const std::vector<uint8_t>& bytes) {
  Blocks blocks;
  if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8) JpegBlocks(bytes, blocks);
  else if (!bytes.empty()) VipsBlocks(bytes, blocks);
  PhotoMetadata m;
  ReadExif(blocks.exif, m);
  ReadIptc(blocks.iptc, m);
  ReadXmp(blocks.xmp, m);
  return m;
}

std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // Latin-1 bytes equal their code points, so two UTF-8 bytes are enough: E9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
