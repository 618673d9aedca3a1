#pragma once

#include "bean/ApplicationState.h"
#include "enumeration/PresetType.h"

#include <QColor>

#include <optional>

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

// Makes current, in a box filled by poplulateComboBoxWithPresets from the
// cache of the type, the entry of the preset that a stored record names by
// id; the empty entry for none. A form never drops such a value: a preset
// that the box does not hold (one added on another computer since this
// program filled its cache) makes the presets load anew and the box fill
// again from the cache of the type. When it is still missing, or the load
// fails (logged), the box gets an entry of its own before the "add new"
// entry, showing the name (empty when none is known) and carrying a preset
// of that id and type, so that the form hands the stored id back as it was.
void selectPreset(QComboBox* comboBox, PresetType type, const std::optional<qint64>& presetId,
                  const std::optional<QString>& name = std::nullopt);

// Whether the entry at the index, or the current one, is the "add new" entry.
bool isAddNewEntry(const QComboBox* comboBox, int index);
bool addNewEntrySelected(const QComboBox* comboBox);

} // namespace ApplicationUtilities
