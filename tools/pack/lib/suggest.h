#pragma once
// "did you mean ...": the closest of the names a manifest could have used,
// for a name it does not know (a key, an effect, a motion).

#include <string>
#include <string_view>
#include <vector>

// " (did you mean 'display_time'?)" when one candidate is within a few
// edits of word (letter case ignored, a swap of two neighbours one edit);
// empty otherwise.
std::string DidYouMean(std::string_view word, const std::vector<std::string>& candidates);
