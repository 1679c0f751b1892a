// The name pattern of the music search: "*" any run of characters (also none), "?" any one
// character, "#" any one digit, "[...]" any one character of the list (ranges such as A-F
// allowed), "[!...]" any one character not in the list; every other character matches
// itself. A pattern that cannot be read (an unclosed bracket, a reversed range) matches
// nothing.
#pragma once

#include <QString>

#include <vector>

namespace velmora {

class NamePattern {
 public:
  explicit NamePattern(const QString& pattern);

  bool Valid() const { return valid_; }
  // Compares character by character, as given: the caller upper-cases both sides when
  // case must not count.
  bool Matches(const QString& name) const;

 private:
  enum class Kind { Literal, AnyOne, Digit, List, AnyRun };
  struct Range {
    char16_t first;
    char16_t last;
  };
  struct Token {
    Kind kind = Kind::Literal;
    char16_t literal = 0;
    bool negated = false;
    std::vector<Range> ranges;
  };
  bool TokenMatches(const Token& token, QChar c) const;

  std::vector<Token> tokens_;
  bool valid_ = true;
};

}  // namespace velmora
