#include "userinterface/framework/MyQMainWindow.h"

#include "userinterface/framework/ApplicationUtilitiesWidgets.h"
#include "userinterface/framework/MyQDialog.h"

MyQMainWindow::MyQMainWindow() : QMainWindow(nullptr)
{
}

void MyQMainWindow::runConstructionSequence()
{
    ApplicationUtilities::prepareWidget(this);
    centreAboveMiddle(this);
    setupUi();
    retranslateUi();
    Utilities::growToFitTexts(this);
    initialize();
    // The page placed inside chose its field as a window of its own; the
    // main window opens on a field too, not on its menu button.
    Utilities::focusFirstField(this);
}
