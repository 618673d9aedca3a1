/*
 * Works on two lists: the cached medicines, copied at opening and shown for a blank search, and
 * the opener's list, emptied at the start and filled by OK. Each edit goes from the text box
 * through searchText into a PresetSearch, answered by PresetDAO in standalone mode and by the web
 * service otherwise, and the hits replace the medicines shown. OK reads the selection of the view,
 * so it treats cached and found medicines alike.
 */
#include "userinterface/visititems/ChooseMedicineDialog.h"

#include "bean/PickListCaches.h"
#include "database/dao/PresetDAO.h"
#include "database/model/Preset.h"
#include "database/search/PresetSearch.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/Icon.h"
#include "enumeration/PresetType.h"
#include "exception/ValidationException.h"
#include "webservice/client/WebServiceClient.h"

#include <QItemSelectionModel>

using ApplicationUtilities::text;

namespace {

// Without the characters up to U+0020 at either end, in lower case by
// fixed rules, the same whatever the user's language.
QString searchText(const QString& typed)
{
    qsizetype first = 0;
    qsizetype end = typed.size();
    // Text of blanks only moves first up to end, so the second loop does not run and the result is
    // empty. A tab followed by "Para " gives first 1 and end 5, and so "para". A no-break space,
    // U+00A0, is above the limit and stays.
    while (first < end && typed.at(first).unicode() <= 0x20)
        ++first;
    while (end > first && typed.at(end - 1).unicode() <= 0x20)
        --end;
    return typed.mid(first, end - first).toLower();
}

} // namespace

ChooseMedicineDialog::ChooseMedicineDialog(QList<std::shared_ptr<Preset>>& medicineCollection)
    : medicineCollection(medicineCollection)
{
    medicineCollection.clear();
}

void ChooseMedicineDialog::retranslateUi()
{
    setWindowTitle(text(TextKey::chooseMedicine));
    medicineSearchLineEdit->setPlaceholderText(text(TextKey::medicineName));
    okButton->setText(text(TextKey::ok));
    cancelButton->setText(text(TextKey::cancel));
}

void ChooseMedicineDialog::initialize()
{
    okButton->setDefault(true);
    // Only the list is copied; the presets in it are still shared with the cache.
    existingMedicinesCollection = *PickListCaches::presets(PresetType::MEDICINE);
    showMedicines(existingMedicinesCollection);
    // textEdited reports the user's typing only, so text set by code would not start a search.
    connect(medicineSearchLineEdit, &QLineEdit::textEdited, this,
            &ChooseMedicineDialog::medicineSearchLineEditTextEdited);
    connect(okButton, &QPushButton::clicked, this, &ChooseMedicineDialog::okButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &ChooseMedicineDialog::cancelButtonClicked);
    okButton->setIcon(value(Icon::OK));
    cancelButton->setIcon(value(Icon::CANCEL));
}

void ChooseMedicineDialog::showMedicines(const QList<std::shared_ptr<Preset>>& medicines)
{
    populateList(medicinesListView, medicines);
}

void ChooseMedicineDialog::medicineSearchLineEditTextEdited()
{
    operation([this] {
        const QString wanted = searchText(medicineSearchLineEdit->text());
        if (wanted.isEmpty()) {
            showMedicines(existingMedicinesCollection);
            return;
        }
        auto search = std::make_shared<PresetSearch>();
        search->presetType = value(PresetType::MEDICINE);
        search->nameContains = wanted;
        QList<std::shared_ptr<Preset>> found;
        if (standaloneMode()) {
            found = PresetDAO::instance()->find(search.get());
        } else {
            Payload request = payload();
            request.presetSearch = search;
            found = webServiceClient->presets(request);
        }
        // Shown before the check for no hits, so that a search without a match empties the view
        // instead of leaving the previous medicines there.
        showMedicines(found);
        if (found.isEmpty()) {
            medicineSearchLineEdit->setStyleSheet(QStringLiteral("QLineEdit:focus { border: 2px solid #FFA865;}"));
            return;
        }
        // The first hit is selected, so OK can take it without a click in the list.
        Utilities::select<Preset>(medicinesListView, found.first());
        medicineSearchLineEdit->setStyleSheet(QStringLiteral("QLineEdit:focus { border: 2px solid #6FFF6A;}"));
    });
}

void ChooseMedicineDialog::okButtonClicked()
{
    operation([this] {
        const std::shared_ptr<Preset> chosen = Utilities::selectedItem<Preset>(medicinesListView);
        // The throw skips the append and the close, so the opener's list stays empty.
        if (!chosen)
            throw ValidationException(TextKey::selectItemFirst);
        medicineCollection.append(chosen);
        close();
    });
}

void ChooseMedicineDialog::cancelButtonClicked()
{
    close();
}
