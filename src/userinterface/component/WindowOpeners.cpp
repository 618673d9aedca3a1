#include "userinterface/component/WindowOpeners.h"

WindowOpeners::Openers& WindowOpeners::current()
{
    static Openers openers;
    return openers;
}
