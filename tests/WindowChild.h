#pragma once

// The named child of a window under test; a missing one ends the test
// program, since every later step would act on nothing.

#include <QString>
#include <QWidget>
#include <QtGlobal>

template <class W>
W* child(QWidget* window, const char* name)
{
    W* found = window->findChild<W*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("no child %s", name);
    return found;
}
