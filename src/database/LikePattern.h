#pragma once

#include <QChar>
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
// Pure: any thread.
class LikePattern {
public:
    LikePattern() = delete;

    static bool matches(QStringView pattern, QStringView value, QChar escape);
};
