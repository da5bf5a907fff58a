// Reads a JSON file into configuration values (through the json codec).
//
// Contract: the text must be one JSON object; its members are the values.
// Numbers become floats, arrays lists, objects maps; keys are stored in
// lower case at every level. Invalid JSON, another top level, or nesting
// deeper than kMaxDepth fails the read.
#pragma once

#include <string_view>

#include "config/reader.h"

namespace config {

// Parses JSON `text`.
ReadResult ReadJson(std::string_view text);

}  // namespace config
