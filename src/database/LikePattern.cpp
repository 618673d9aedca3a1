/*
 * Turns a LIKE pattern into a list of steps once, then walks each value against that list with one
 * cursor in the steps and one in the value. Both texts are widened to UCS-4 first, so a step
 * consumes whole code points.
 */
#include "database/LikePattern.h"

LikePattern::LikePattern(QStringView pattern, QChar escape)
{
    const QList<uint> characters = pattern.toUcs4();
    const char32_t escapeCharacter = escape.unicode();
    m_steps.reserve(characters.size());
    for (qsizetype index = 0; index < characters.size(); ++index) {
        const char32_t character = characters.at(index);
        // Tested before the wildcards, so "%" or "_" given as the escape character loses its
        // wildcard meaning.
        if (character == escapeCharacter) {
            if (++index == characters.size()) {
                m_matchesNothing = true;
                return;
            }
            m_steps.append(Step{Step::Kind::Character, characters.at(index)});
        } else if (character == U'%') {
            // A run of "%" is one "%".
            if (m_steps.isEmpty() || m_steps.constLast().kind != Step::Kind::AnyRun)
                m_steps.append(Step{Step::Kind::AnyRun, 0});
        } else if (character == U'_') {
            m_steps.append(Step{Step::Kind::AnyOne, 0});
        } else {
            m_steps.append(Step{Step::Kind::Character, character});
        }
    }
}

bool LikePattern::matches(QStringView value) const
{
    // The steps stop short of the lone escape and could still match by themselves, so this test
    // must come first.
    if (m_matchesNothing)
        return false;
    const QList<uint> characters = value.toUcs4();
    // Greedy, going back only to the last "%" seen: enough for patterns
    // whose only variable-length part is "%", in time of the product of the
    // two lengths at worst.
    const qsizetype stepCount = m_steps.size();
    const qsizetype length = characters.size();
    qsizetype step = 0;
    qsizetype position = 0;
    qsizetype lastRun = -1;
    qsizetype runStart = 0;
    while (position < length) {
        if (step < stepCount && m_steps.at(step).kind == Step::Kind::AnyRun) {
            lastRun = step++;
            runStart = position;
        } else if (step < stepCount
                   && (m_steps.at(step).kind == Step::Kind::AnyOne
                       || (m_steps.at(step).kind == Step::Kind::Character
                           && m_steps.at(step).character == characters.at(position)))) {
            ++step;
            ++position;
        } else if (lastRun >= 0) {
            // Lets the last "%" take one more character and retries what follows it: "%ab" on
            // "aab" fails at position 1, restarts there and matches.
            step = lastRun + 1;
            position = ++runStart;
        } else {
            return false;
        }
    }
    // The value is used up, so only "%" steps, which accept nothing, may remain: "a%" matches "a",
    // "a_" does not.
    while (step < stepCount && m_steps.at(step).kind == Step::Kind::AnyRun)
        ++step;
    return step == stepCount;
}
