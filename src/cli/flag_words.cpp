/*
 * Turns command-line words into flag tokens in a single pass. Read walks the words and sends each
 * to the long-name or the shorthand reader, which look flags up in the node and may consume the
 * following word as a value. The current index is shared by these methods, so taking a value also
 * makes the main loop skip that word. The reading mode decides what happens to flags the node does
 * not know.
 */
#include "cli/flag_words.h"

namespace cli {
namespace {

class Reader {
 public:
  Reader(const Command& node, const Args& words, FlagReading reading)
      : node_(node), words_(words), resolving_(reading == FlagReading::kResolve) {}

  std::vector<FlagToken> Read() {
    for (i_ = 0; i_ < words_.size(); ++i_) {
      std::string_view word = words_[i_];
      if (word == "--") {
        Emit(Token(FlagToken::kTerminator));
        for (++i_; i_ < words_.size(); ++i_) Emit(Token(FlagToken::kPositional));
        break;
      }
      // A lone "-" and the empty word are too short to be flags and count as positional.
      if (word.size() < 2 || word[0] != '-') {
        Emit(Token(FlagToken::kPositional));
      } else if (word[1] == '-') {
        ReadLong(word);
      } else {
        ReadGroup(word);
      }
    }
    // The tokens are moved out, so a Reader serves for one Read.
    return std::move(tokens_);
  }

 private:
  // A token of `kind` for the current word.
  FlagToken Token(FlagToken::Kind kind) const {
    FlagToken token;
    token.kind = kind;
    token.word = i_;
    return token;
  }
  void Emit(FlagToken token) { tokens_.push_back(token); }

  // Gives `token` the next word as its value, or marks it missing.
  void TakeNextWord(FlagToken& token) {
    if (i_ + 1 < words_.size()) {
      // Advancing the index keeps the main loop from reading the value as a word of its own. It is
      // taken whatever it looks like: in "-n -- x" the "--" becomes the value of n. token.word was
      // set earlier and still names the flag's word.
      token.value = words_[++i_];
    } else {
      token.missing_value = true;
    }
  }

  void ReadLong(std::string_view word) {
    std::string_view body = word.substr(2);
    // Only the first "=" splits, so "--name=x=y" gives the name "name" and the value "x=y".
    size_t eq = body.find('=');
    FlagToken token = Token(FlagToken::kBadSyntax);
    token.name = body.substr(0, eq);
    if (eq != std::string_view::npos) token.value = body.substr(eq + 1);
    // The body is not empty here, since Read handles a bare "--" before calling this.
    bool bad = body[0] == '-' || body[0] == '=';
    token.flag = bad ? nullptr : node_.FindFlag(token.name);
    if (!bad) token.kind = token.flag ? FlagToken::kFlag : FlagToken::kUnknownFlag;
    // Resolving, a flag not known here (or of bad syntax) may take a value below.
    bool takes_next = eq == std::string_view::npos && (token.flag ? token.flag->type == FlagType::kText : resolving_);
    if (takes_next) TakeNextWord(token);
    Emit(token);
  }

  void ReadGroup(std::string_view word) {
    std::string_view group = word.substr(1);
    bool single = group.size() == 1;
    while (!group.empty()) {
      FlagToken token = Token(FlagToken::kFlag);
      token.name = group.substr(0, 1);
      token.shorthand = true;
      token.group = group;
      token.flag = node_.FindShorthand(group[0]);
      if (!token.flag) {
        token.kind = FlagToken::kUnknownFlag;
        // The first unknown letter ends the group: "-axv" with x unknown gives a, then unknown x
        // with the group "xv", and v is not looked up. "-=" takes no value in either mode.
        if (resolving_ && single && group[0] != '=') TakeNextWord(token);
        Emit(token);
        return;
      }
      if (group.size() > 1 && group[1] == '=') {
        token.value = group.substr(2);
        Emit(token);
        return;
      }
      // A boolean letter uses up one character and the loop goes on; the other branches end the
      // group.
      if (token.flag->type == FlagType::kBool) {
        Emit(token);
        group.remove_prefix(1);
        continue;
      }
      if (group.size() > 1) {
        token.value = group.substr(1);
      } else if (!resolving_ || single) {
        TakeNextWord(token);
      }
      Emit(token);
      return;
    }
  }

  // The tokens hold views into the words, so the words must outlive the tokens as well as the
  // reader.
  const Command& node_;
  const Args& words_;
  const bool resolving_;
  size_t i_ = 0;
  std::vector<FlagToken> tokens_;
};

}  // namespace

std::vector<FlagToken> ReadFlagWords(const Command& node, const Args& words, FlagReading reading) {
  return Reader(node, words, reading).Read();
}

}  // namespace cli
