#pragma once
// Caption templates: "{date:%e %B %Y} · {place}" filled in from a photo's
// own data. Fields: {date} and {time} (with an optional strftime format
// after a colon, in the user's locale; by default "%e %B %Y" and "%H:%M"),
// {title}, {description}, {place} (city, region and country, those the
// photo has, with commas), {city}, {region}, {country}, {folder}, {file},
// {camera}, {n} (the picture's number, from 1) and {count}. "{{" and "}}"
// stand for braces.
//
// A field the photo does not have is left out with the separator before it
// (or, for the first field, after it); the text before the first field and
// after the last stays only when some field is there. A template whose
// fields are all missing gives the empty text: no caption.

#include <stdexcept>
#include <string>

#include "pack/lib/photo_metadata.h"

// A template that cannot be read; what() says why ("unknown field {plase}").
class CaptionTemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CaptionFields {
  PhotoMetadata photo;
  std::string folder;  // the name of the folder the picture is in
  std::string file;    // its file name without the extension
  int n = 0;           // from 1
  int count = 0;
};

// Checks template; throws CaptionTemplateError.
void CheckCaptionTemplate(const std::string& text);
// The caption for fields (UTF-8, trimmed); throws CaptionTemplateError.
std::string FormatCaption(const std::string& text, const CaptionFields& fields);
