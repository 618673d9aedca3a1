#pragma once

#include <QChar>
#include <QList>
#include <QStringView>

// The engine's LIKE, as it compares on a connection with
// case_sensitive_like on: "%" any run of characters, "_" any one character
// (a code point, not a UTF-16 unit), the escape character making the next
// character stand for itself, everything else compared exactly; a pattern
// that ends in a lone escape character matches nothing.
//
// The engine refuses patterns longer than SqlCipherDriver::
// maximumLikePatternBytes; SqlCipherDriver registers this matcher as the
// function unbounded_like(pattern, value, escape), which the query paths use
// for longer patterns, so that a search text of any length gets an answer.
// A pattern is read once and then matched against every value of a search.
// Immutable once made: any thread.
class LikePattern {
public:
    LikePattern(QStringView pattern, QChar escape);

    bool matches(QStringView value) const;

private:
    // One step of the pattern: a character to compare, or a wildcard.
    struct Step {
        enum class Kind { Character, AnyOne, AnyRun };
        Kind kind = Kind::Character;
        char32_t character = 0;
    };

    QList<Step> m_steps;
    // A lone escape character at the end.
    bool m_matchesNothing = false;
};
