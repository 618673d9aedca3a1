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
    resize(size().expandedTo(minimumSizeHint()));
    initialize();
}
