/*
 * Compiles the search's wildcard pattern into a token list once, then matches names against it
 * character by character. The constructor reads the pattern from left to right, collapsing runs of
 * stars and turning each bracket list into character ranges. An unreadable list clears the tokens
 * and marks the pattern invalid. Matches walks the name and the tokens together, backing up to the
 * last star on a mismatch, while TokenMatches decides each single-character token.
 */
#include "core/search/name_pattern.h"

#include <cstdint>

namespace velmora {

NamePattern::NamePattern(const QString& pattern) {
  const qsizetype n = pattern.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = pattern[i].unicode();
    Token token;
    if (c == u'*') {
      // Consecutive stars are one run.
      if (!tokens_.empty() && tokens_.back().kind == Kind::AnyRun) continue;
      token.kind = Kind::AnyRun;
    } else if (c == u'?') {
      token.kind = Kind::AnyOne;
    } else if (c == u'#') {
      token.kind = Kind::Digit;
    } else if (c == u'[') {
      // The first ']' closes the list, so a ']' cannot itself be listed.
      const qsizetype close = pattern.indexOf(u']', i + 1);
      if (close < 0) {
        valid_ = false;
        tokens_.clear();
        return;
      }
      qsizetype j = i + 1;
      token.kind = Kind::List;
      // A '!' right after '[' negates the list, so "[!]" matches any one character.
      if (j < close && pattern[j] == u'!') {
        token.negated = true;
        ++j;
      }
      while (j < close) {
        const char16_t first = pattern[j].unicode();
        // A range needs a character on both sides of '-' inside the brackets: "[A-F]" gives A to
        // F, while "[A-]" gives the single characters A and -.
        if (j + 2 < close && pattern[j + 1] == u'-') {
          const char16_t last = pattern[j + 2].unicode();
          if (last < first) {
            valid_ = false;
            tokens_.clear();
            return;
          }
          token.ranges.push_back({first, last});
          j += 3;
        } else {
          token.ranges.push_back({first, first});
          ++j;
        }
      }
      i = close;
      // "[]" stands for no character at all.
      if (token.ranges.empty() && !token.negated) continue;
    } else {
      token.literal = c;
    }
    tokens_.push_back(std::move(token));
  }
}

bool NamePattern::TokenMatches(const Token& token, QChar c) const {
  switch (token.kind) {
    case Kind::Literal:
      return c.unicode() == token.literal;
    case Kind::AnyOne:
      return true;
    case Kind::Digit:
      return c.unicode() >= u'0' && c.unicode() <= u'9';
    case Kind::List: {
      bool inList = false;
      for (const Range& r : token.ranges)
        if (c.unicode() >= r.first && c.unicode() <= r.last) {
          inList = true;
          break;
        }
      // Negation flips the result of the membership test.
      return inList != token.negated;
    }
    case Kind::AnyRun:
      // AnyRun never reaches here, because Matches handles stars before calling TokenMatches.
      break;
  }
  return false;
}

bool NamePattern::Matches(const QString& name) const {
  if (!valid_) return false;
  // Greedy matching with one remembered star: on a mismatch the last star takes one more
  // character. Linear for patterns without stars, O(n*m) at worst.
  const size_t tokenCount = tokens_.size();
  const qsizetype n = name.size();
  size_t t = 0;
  qsizetype s = 0;
  size_t starToken = SIZE_MAX;
  qsizetype starText = 0;
  // Trace of "*AB" on "XAB": the star records text position 0, and X fails against A. The star
  // then takes X, and matching restarts at position 1, where A and B match and t ends at 3, the
  // token count.
  while (s < n) {
    if (t < tokenCount && tokens_[t].kind == Kind::AnyRun) {
      starToken = t++;
      starText = s;
    } else if (t < tokenCount && TokenMatches(tokens_[t], name[s])) {
      ++t;
      ++s;
    } else if (starToken != SIZE_MAX) {
      t = starToken + 1;
      s = ++starText;
    } else {
      return false;
    }
  }
  while (t < tokenCount && tokens_[t].kind == Kind::AnyRun) ++t;
  return t == tokenCount;
}

}  // namespace velmora
