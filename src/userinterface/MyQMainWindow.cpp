/*
 * Builds a main window in a fixed order: widgets, their texts, growth to the minimum size those
 * texts need, and lastly initialize().
 */
#include "userinterface/MyQMainWindow.h"

#include "userinterface/MyQDialog.h"
#include "userinterface/component/ApplicationUtilitiesWidgets.h"

MyQMainWindow::MyQMainWindow() : QMainWindow(nullptr)
{
}

void MyQMainWindow::runConstructionSequence()
{
    ApplicationUtilities::prepareWidget(this);
    centreAboveMiddle(this);
    setupUi();
    retranslateUi();
    resize(size().expandedTo(minimumSizeHint()));
    initialize();
}
