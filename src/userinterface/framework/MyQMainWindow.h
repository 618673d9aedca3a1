#pragma once

#include "userinterface/framework/BaseWidget.h"

#include <QMainWindow>

#include <memory>
#include <utility>

// The base of the program's main window. create<T>() constructs the window
// and then makes it ready, in this order: the program's style sheet, the
// placement (from the size a new top-level window has, before the form sets
// its own: the finished window is not exactly centred), setupUi(),
// retranslateUi(), initialize(), the focus on its first field
// (Utilities::focusFirstField). A failure deletes the window and reaches
// the caller; the window is returned complete and not shown.
//
// Window thread only.
class MyQMainWindow : public QMainWindow, public BaseWidget {
    Q_OBJECT

public:
    template <typename T, typename... Arguments>
    static T* create(Arguments&&... arguments)
    {
        std::unique_ptr<T> window(new T(std::forward<Arguments>(arguments)...));
        static_cast<MyQMainWindow*>(window.get())->runConstructionSequence();
        return window.release();
    }

protected:
    MyQMainWindow();

    // Builds the form into this window: Ui::XxxUI::setupUi(this).
    virtual void setupUi() = 0;
    virtual void retranslateUi() = 0;

private:
    void runConstructionSequence();
};
