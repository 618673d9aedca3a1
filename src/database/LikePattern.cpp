#include "database/LikePattern.h"

#include <QList>

namespace {

// One step of a pattern: a character to compare, or a wildcard.
struct Step {
    enum class Kind { Character, AnyOne, AnyRun };
    Kind kind = Kind::Character;
    char32_t character = 0;
};

} // namespace

bool LikePattern::matches(QStringView pattern, QStringView value, QChar escape)
{
    const QList<uint> patternCharacters = pattern.toUcs4();
    const QList<uint> valueCharacters = value.toUcs4();
    const char32_t escapeCharacter = escape.unicode();

    QList<Step> steps;
    steps.reserve(patternCharacters.size());
    for (qsizetype index = 0; index < patternCharacters.size(); ++index) {
        const char32_t character = patternCharacters.at(index);
        if (character == escapeCharacter) {
            if (++index == patternCharacters.size())
                return false;
            steps.append(Step{Step::Kind::Character, patternCharacters.at(index)});
        } else if (character == U'%') {
            // A run of "%" is one "%".
            if (steps.isEmpty() || steps.constLast().kind != Step::Kind::AnyRun)
                steps.append(Step{Step::Kind::AnyRun, 0});
        } else if (character == U'_') {
            steps.append(Step{Step::Kind::AnyOne, 0});
        } else {
            steps.append(Step{Step::Kind::Character, character});
        }
    }

    // Greedy, going back only to the last "%" seen: enough for patterns
    // whose only variable-length part is "%", in time of the product of the
    // two lengths at worst.
    const qsizetype stepCount = steps.size();
    const qsizetype valueLength = valueCharacters.size();
    qsizetype step = 0;
    qsizetype position = 0;
    qsizetype lastRun = -1;
    qsizetype runStart = 0;
    while (position < valueLength) {
        if (step < stepCount && steps.at(step).kind == Step::Kind::AnyRun) {
            lastRun = step++;
            runStart = position;
        } else if (step < stepCount
                   && (steps.at(step).kind == Step::Kind::AnyOne
                       || steps.at(step).character == valueCharacters.at(position))) {
            ++step;
            ++position;
        } else if (lastRun >= 0) {
            step = lastRun + 1;
            position = ++runStart;
        } else {
            return false;
        }
    }
    while (step < stepCount && steps.at(step).kind == Step::Kind::AnyRun)
        ++step;
    return step == stepCount;
}
