#include "config/yaml_reader.h"

#include <yaml.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/yaml_scalar.h"
#include "os/shared_library.h"

namespace config {
namespace {

// libyaml's functions, from the library loaded when the first YAML text is
// read: programs that read none never map it.
struct YamlApi {
  decltype(&yaml_parser_initialize) parser_initialize = nullptr;
  decltype(&yaml_parser_set_input_string) parser_set_input_string = nullptr;
  decltype(&yaml_parser_parse) parser_parse = nullptr;
  decltype(&yaml_event_delete) event_delete = nullptr;
  decltype(&yaml_parser_delete) parser_delete = nullptr;
};

struct LoadedYaml {
  YamlApi api;
  base::Result<os::SharedLibrary> library =
      os::SharedLibrary::Load("libyaml-0.so.2",
                              {{"yaml_parser_initialize", api.parser_initialize},
                               {"yaml_parser_set_input_string", api.parser_set_input_string},
                               {"yaml_parser_parse", api.parser_parse},
                               {"yaml_event_delete", api.event_delete},
                               {"yaml_parser_delete", api.parser_delete}},
                              "libyaml-0-2");
};

// The loaded functions, or why libyaml cannot be loaded.
base::Result<const YamlApi*> Yaml() {
  static LoadedYaml loaded;  // loaded once and never unloaded
  if (!loaded.library.ok()) return base::Fail(loaded.library.error());
  return &loaded.api;
}

// Owns a libyaml parser.
class Parser {
 public:
  // `yaml` must be non-null.
  Parser(const YamlApi* yaml, std::string_view text) : yaml_(yaml) {
    ok_ = yaml_->parser_initialize(&parser_) != 0;
    if (ok_) {
      yaml_->parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  ~Parser() {
    if (ok_) yaml_->parser_delete(&parser_);
  }
  bool ok() const { return ok_; }
  const YamlApi* yaml() const { return yaml_; }
  yaml_parser_t* get() { return &parser_; }

  std::string Problem() const {
    std::string message = "yaml: line " + std::to_string(parser_.problem_mark.line + 1) + ": ";
    message += parser_.problem ? parser_.problem : "syntax error";
    return message;
  }

 private:
  const YamlApi* yaml_;
  yaml_parser_t parser_{};
  bool ok_ = false;
};

// Owns one parsed event.
class Event {
 public:
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() { Clear(); }
  void Clear() {
    if (filled_) yaml_->event_delete(&event_);
    filled_ = false;
  }
  bool Next(Parser& parser) {
    Clear();
    yaml_ = parser.yaml();
    filled_ = yaml_->parser_parse(parser.get(), &event_) != 0;
    return filled_;
  }
  const yaml_event_t& operator*() const { return event_; }
  const yaml_event_t* operator->() const { return &event_; }

 private:
  const YamlApi* yaml_ = nullptr;  // set by Next
  yaml_event_t event_{};
  bool filled_ = false;
};

std::string Chars(const yaml_char_t* text) {
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// A sequence or mapping being built.
struct Frame {
  bool is_map = false;
  std::string anchor;
  Value::List items;
  Value::Map members;
  std::optional<std::string> key;  // a mapping's key waiting for its value
  std::size_t height = 1;          // levels of lists and maps from here down
  bool merge_key = false;          // the waiting key is the merge key "<<"
  bool merge_list = false;         // this sequence is the value of a merge key
  std::vector<Value> merges;       // mappings merged into this one, in order
};

// A complete node that an anchor names.
struct Anchored {
  Value node;
  std::optional<std::string> text;  // a scalar's text, for use as a key
  std::size_t height = 0;           // levels of lists and maps; 0 for a scalar
};

// Merging copies the merged members into each mapping that merges them, so
// a few short lines can merge a large mapping many times over. What the
// copies of one text may cost is bounded by its length: about what a member
// takes in a map, and its key, for each merged member (copied or not, so the
// time is bounded as well), a little for each mapping merged, and at most
// kMergeBytesPerTextByte times the text's length, plus a floor that ordinary
// files never reach.
constexpr std::size_t kMergedMemberCost = 96;
constexpr std::size_t kMergedMappingCost = 16;
constexpr std::size_t kMergeBytesPerTextByte = 8;
constexpr std::size_t kMergeBytesFloor = std::size_t{4} << 20;

// What merging may spend for a text of `text_size` bytes.
std::size_t MergeBudget(std::size_t text_size) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  if (text_size > (kMax - kMergeBytesFloor) / kMergeBytesPerTextByte) return kMax;
  return kMergeBytesFloor + kMergeBytesPerTextByte * text_size;
}

class Builder {
 public:
  explicit Builder(std::size_t text_size) : merge_budget_(MergeBudget(text_size)) {}

  // Starts a sequence or mapping; false when nested too deeply.
  bool Open(bool is_map, const yaml_char_t* anchor) {
    if (stack_.size() >= kMaxDepth) return Fail("yaml: nesting too deep");
    // Refuse a document that is no mapping before reading all of it.
    if (stack_.empty() && !is_map) return Fail("yaml: the document is not a mapping");
    if (!stack_.empty() && stack_.back().is_map && !stack_.back().key) {
      return Fail("yaml: a mapping key must be a scalar");
    }
    Frame frame;
    frame.is_map = is_map;
    frame.merge_list = !is_map && !stack_.empty() && stack_.back().merge_key;
    frame.anchor = Chars(anchor);
    // The anchor names this node only once it is complete.
    if (!frame.anchor.empty()) Forget(frame.anchor);
    stack_.push_back(std::move(frame));
    return true;
  }

  // Completes the innermost sequence or mapping.
  bool Close() {
    if (stack_.empty()) return Fail("yaml: unbalanced events");
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    if (frame.is_map && frame.key) return Fail("yaml: mapping key without value");
    // Keys written in the mapping win over merged ones, earlier merges over later.
    for (const Value& merged : frame.merges) {
      for (const auto& [key, value] : *merged.AsMap()) {
        if (!Charge(kMergedMemberCost + key.size())) return false;
        frame.members.emplace(key, value);
      }
    }
    Value node = frame.is_map ? Value::MapOf(std::move(frame.members)) : Value::ListOf(std::move(frame.items));
    if (!frame.anchor.empty()) anchors_[frame.anchor] = Anchored{node, std::nullopt, frame.height};
    return Attach(std::move(node), std::nullopt, frame.height);
  }

  bool Scalar(const yaml_event_t& event) {
    const auto& scalar = event.data.scalar;
    std::string text(reinterpret_cast<const char*>(scalar.value), scalar.length);
    std::string tag = Chars(scalar.tag);
    bool as_text = scalar.style != YAML_PLAIN_SCALAR_STYLE || tag == "!" || tag == "tag:yaml.org,2002:str" ||
                   tag == "tag:yaml.org,2002:binary";
    Value node = as_text ? Value::Text(text) : ResolvePlainScalar(text);
    std::string anchor = Chars(scalar.anchor);
    if (!anchor.empty()) anchors_[anchor] = Anchored{node, text, 0};
    bool merge_key = !as_text && text == "<<" && !stack_.empty() && stack_.back().is_map && !stack_.back().key;
    if (!Attach(std::move(node), std::move(text), 0)) return false;
    if (merge_key) stack_.back().merge_key = true;
    return true;
  }

  bool Alias(const yaml_event_t& event) {
    std::string anchor = Chars(event.data.alias.anchor);
    auto it = anchors_.find(anchor);
    if (it == anchors_.end()) return Fail("yaml: unknown anchor '" + anchor + "' referenced");
    // An alias repeats the whole anchored node here, nesting and all; a
    // merged mapping gives its members to the mapping one or two levels up.
    std::size_t merged_away = 0;
    if (!stack_.empty() && stack_.back().merge_key) merged_away = 1;
    if (!stack_.empty() && stack_.back().merge_list) merged_away = 2;
    if (stack_.size() + it->second.height > kMaxDepth + merged_away) return Fail("yaml: nesting too deep");
    return Attach(it->second.node, it->second.text, it->second.height);
  }

  // True once the document's top-level node is complete.
  bool done() const { return done_; }
  const std::string& error() const { return error_; }
  Value::Map TakeRoot() { return std::move(root_); }

 private:
  // Places a finished node of `height` levels: as a key or value of the
  // innermost mapping, as an item of the innermost sequence, or as the
  // document itself.
  bool Attach(Value node, std::optional<std::string> scalar_text, std::size_t height) {
    if (stack_.empty()) {
      done_ = true;
      if (node.IsNull()) return true;
      const Value::Map* map = node.AsMap();
      if (!map) return Fail("yaml: the document is not a mapping");
      root_ = *map;
      return true;
    }
    Frame& frame = stack_.back();
    if (frame.is_map && frame.key && frame.merge_key) {
      frame.key.reset();
      frame.merge_key = false;
      return Merge(frame, node, height);
    }
    frame.height = std::max(frame.height, height + 1);
    if (!frame.is_map) {
      frame.items.push_back(std::move(node));
    } else if (!frame.key) {
      if (!scalar_text) return Fail("yaml: a mapping key must be a scalar");
      frame.key = std::move(scalar_text);
    } else {
      SetLowerKey(frame.members, *frame.key, std::move(node));
      frame.key.reset();
    }
    return true;
  }

  // Takes the value of a merge key: a mapping, or a list of mappings, of
  // `height` levels, whose members the mapping of `frame` receives on Close.
  bool Merge(Frame& frame, const Value& node, std::size_t height) {
    if (node.AsMap()) {
      if (!Charge(kMergedMappingCost)) return false;
      frame.merges.push_back(node);
      frame.height = std::max(frame.height, height);
      return true;
    }
    const Value::List* list = node.AsList();
    if (!list) return Fail("yaml: a merge key takes a mapping or a list of mappings");
    for (const Value& item : *list) {
      if (!item.AsMap()) return Fail("yaml: a merge key takes a mapping or a list of mappings");
      if (!Charge(kMergedMappingCost)) return false;
      frame.merges.push_back(item);
    }
    frame.height = std::max(frame.height, height - 1);
    return true;
  }

  void Forget(const std::string& anchor) { anchors_.erase(anchor); }

  // Takes `cost` from what merging may still spend; false past the budget.
  bool Charge(std::size_t cost) {
    if (cost > merge_budget_) return Fail("yaml: merge keys copy more than the text allows");
    merge_budget_ -= cost;
    return true;
  }

  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  std::vector<Frame> stack_;
  std::map<std::string, Anchored> anchors_;
  Value::Map root_;
  bool done_ = false;
  std::string error_;
  std::size_t merge_budget_;  // bytes that merging may still spend
};

// Reads the events after the first document to the end of the stream: later
// documents are not loaded, but a syntax error anywhere in the text, or
// nesting deeper than kMaxDepth, fails the read. The problem, if any.
[[nodiscard]] base::Error CheckRest(Parser& parser, Event& event) {
  std::size_t depth = 0;
  for (;;) {
    if (!event.Next(parser)) return parser.Problem();
    switch (event->type) {
      case YAML_STREAM_END_EVENT: return std::nullopt;
      case YAML_MAPPING_START_EVENT:
      case YAML_SEQUENCE_START_EVENT:
        if (++depth > kMaxDepth) return "yaml: nesting too deep";
        break;
      case YAML_MAPPING_END_EVENT:
      case YAML_SEQUENCE_END_EVENT: --depth; break;
      default: break;
    }
  }
}

}  // namespace

ReadResult ReadYaml(std::string_view text) {
  const base::Result<const YamlApi*> yaml = Yaml();
  if (!yaml.ok()) return ReadFailure("yaml: " + yaml.error());
  Parser parser(*yaml, text);
  if (!parser.ok()) return ReadFailure("yaml: cannot start the parser");
  Builder builder(text.size());
  Event event;
  for (;;) {
    if (!event.Next(parser)) return ReadFailure(parser.Problem());
    bool ok = true;
    switch (event->type) {
      case YAML_STREAM_END_EVENT: return builder.TakeRoot();
      case YAML_DOCUMENT_END_EVENT:
        if (auto problem = CheckRest(parser, event)) return ReadFailure(std::move(*problem));
        return builder.TakeRoot();
      case YAML_MAPPING_START_EVENT: ok = builder.Open(true, event->data.mapping_start.anchor); break;
      case YAML_SEQUENCE_START_EVENT: ok = builder.Open(false, event->data.sequence_start.anchor); break;
      case YAML_MAPPING_END_EVENT:
      case YAML_SEQUENCE_END_EVENT: ok = builder.Close(); break;
      case YAML_SCALAR_EVENT: ok = builder.Scalar(*event); break;
      case YAML_ALIAS_EVENT: ok = builder.Alias(*event); break;
      default: break;
    }
    if (!ok) return ReadFailure(builder.error());
  }
}

}  // namespace config
