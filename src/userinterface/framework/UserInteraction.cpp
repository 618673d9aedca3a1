/*
 * Keeps the replaceable implementation in one static shared pointer; current() falls back to a
 * static QtUserInteraction while that pointer is empty.
 */
#include "userinterface/framework/UserInteraction.h"

#include "userinterface/framework/QtUserInteraction.h"

namespace {

std::shared_ptr<UserInteraction>& installed()
{
    static std::shared_ptr<UserInteraction> interaction;
    return interaction;
}

} // namespace

UserInteraction& UserInteraction::current()
{
    if (const std::shared_ptr<UserInteraction>& interaction = installed())
        return *interaction;
    static QtUserInteraction realDialogs;
    return realDialogs;
}

// The returned pointer keeps the former implementation alive, so the caller can install it again
// later.
std::shared_ptr<UserInteraction> UserInteraction::install(std::shared_ptr<UserInteraction> interaction)
{
    std::shared_ptr<UserInteraction> previous = std::move(installed());
    installed() = std::move(interaction);
    return previous;
}
