/*
 * Sets up a view of templates in which clicks toggle rows, so several can be chosen without a
 * modifier key.
 */
#include "userinterface/picklists/UtilitiesTemplateList.h"

#include <QListView>

namespace Utilities {

void prepareTemplateList(QListView* view)
{
    view->setSelectionMode(QAbstractItemView::MultiSelection);
    view->setStyleSheet(QStringLiteral(
        "QListView::item { border-bottom: 1px solid black; } QListView::item:selected { background: #80D5FF; }"));
}

} // namespace Utilities
