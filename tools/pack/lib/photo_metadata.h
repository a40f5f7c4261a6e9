#pragma once
// What a photo says about itself, for its caption: the date and time it
// was taken, its title and description, where it was taken and the camera,
// from its EXIF block (libexif), its XMP packet and its IPTC record. XMP
// is preferred for texts, EXIF for the date. Pictures in other formats than
// JPEG have their blocks read through libvips.

#include <cstdint>
#include <string>
#include <vector>

struct PhotoMetadata {
  bool hasDate = false;
  bool hasTime = false;
  int year = 0, month = 0, day = 0;  // month 1..12
  int hour = 0, minute = 0, second = 0;
  // UTF-8; empty when the photo does not say.
  std::string title;
  std::string description;
  std::string city;
  std::string region;
  std::string country;
  std::string camera;
};

// Reads what bytes (a picture file) hold; a block that cannot be read is
// left out, never an error.
PhotoMetadata ReadPhotoMetadata(const std::vector<uint8_t>& bytes);

// The value of an XMP property (prefix:name) in a packet, written as an
// attribute or as an element (the first rdf:li of an rdf:Alt, Bag or Seq);
// empty when absent. Entities are decoded.
std::string XmpProperty(const std::string& packet, const std::string& name);

// 8-bit text read as Latin-1 (the package's code page's upper half, older
// cameras' and IPTC records' texts), as UTF-8.
std::string Latin1ToUtf8(const std::string& text);
