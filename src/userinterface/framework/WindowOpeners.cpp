/*
 * Keeps the process's one set of openers, empty until filled.
 */
#include "userinterface/framework/WindowOpeners.h"

WindowOpeners::Openers& WindowOpeners::current()
{
    static Openers openers;
    return openers;
}
