// Printing of result envelopes and decoding of service answers.
#pragma once

#include <string_view>

#include "json/value.h"

namespace helpers {

// Writes `data` as one line of compact JSON on standard output in a single
// write, unless `silent`; a failed write is ignored. Ends the process with
// the fatal log line when `data` cannot be encoded.
void MarshalAndPrint(const json::Value& data, bool silent);

// Decodes an answer into a map: the members of a top-level object, an absent
// map for a top-level null, an empty map for anything else or invalid text.
json::Value UnmarshalJSONToMap(std::string_view jsonStr);

// Decodes an answer into a list of maps: for a top-level array one slot per
// element (an object's members, or an absent map for any other element);
// an absent list for anything else or invalid text.
json::Value UnmarshalJSONToSliceOfMap(std::string_view jsonStr);

}  // namespace helpers
