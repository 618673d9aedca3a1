#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_PresetUI.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

// The one-line form of the add-preset and add-template dialogs: a line edit
// over Add and Cancel. Besides the form it holds what both dialogs do alike:
// the texts and icons of the two buttons, the typed text, and the OK action
// that stores a new entry, caches it and hands it to the opener.
class PresetUI : public MyQDialog, public Ui::PresetUI {
    Q_OBJECT

protected:
    PresetUI() = default;
    void setupUi() override { Ui::PresetUI::setupUi(this); }

    // "Add" and "Cancel" in the current language.
    void retranslateButtons();
    // The icons of the two buttons.
    void prepareButtons();
    // The typed text without the characters up to U+0020 around it; none
    // when nothing else remains.
    std::optional<QString> typedText() const;

    // The OK action, run through operation(): store() stores the new record
    // and gives the stored one, which goes into the cache at the place that
    // position() gives (last without it), then the dialog closes and the
    // observer gets that same record. A failure of store() leaves the dialog
    // open with the text as typed, and the cache and the observer untouched.
    template <class Record>
    void addEntry(const std::function<std::shared_ptr<Record>()>& store,
                  const std::function<std::shared_ptr<QList<std::shared_ptr<Record>>>()>& cache,
                  const std::function<void(const std::shared_ptr<Record>&)>& observer,
                  const std::function<qsizetype(const QList<std::shared_ptr<Record>>&, const std::shared_ptr<Record>&)>&
                      position = nullptr)
    {
        operation([&] {
            const std::shared_ptr<Record> stored = store();
            const std::shared_ptr<QList<std::shared_ptr<Record>>> list = cache();
            list->insert(position ? position(*list, stored) : list->size(), stored);
            close();
            if (observer)
                observer(stored);
        });
    }
};
