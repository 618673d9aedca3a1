#pragma once

#include "bean/ApplicationState.h"
#include "enumeration/PresetType.h"

#include <QColor>

class QComboBox;
class QWidget;

// The look of the program's windows and the preset combo boxes.
// Window thread only.
namespace ApplicationUtilities {

// The green of mandatory labels and of the "add new" entry.
inline const QColor requiredColor = QColor(0x3F, 0x98, 0x2F);

// The item role that marks the "add new" entry of a preset combo box (true
// there, absent elsewhere). The entry is recognised by this mark alone: a
// preset that has no id yet (one added on a client) is an ordinary choice.
inline constexpr int addNewEntryRole = Qt::UserRole + 1;

// Reads the resource "styles.css" anew and makes it the widget's style
// sheet; an unreadable resource gives an empty style sheet.
void prepareWidget(QWidget* widget);

// Fills the box with the empty entry, one entry a preset in the list's
// order (text its name, data the preset), and last the "add new" entry: a
// new preset without id or type named by the type's "Add new ..." text,
// drawn in requiredColor and marked with addNewEntryRole.
void poplulateComboBoxWithPresets(QComboBox* comboBox, const PresetList& presets, PresetType type);

// Whether the entry at the index, or the current one, is the "add new" entry.
bool isAddNewEntry(const QComboBox* comboBox, int index);
bool addNewEntrySelected(const QComboBox* comboBox);

} // namespace ApplicationUtilities
