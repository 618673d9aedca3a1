/*
 * Shows a list model filled from the shared template cache and keeps the two in step by hand,
 * since a change to one does not reach the other. Adding goes through AddTemplateDialog, whose
 * observer inserts into the model; removing takes entries out of the model and the cache and
 * queues them. OK passes the joined texts to the observer and then closes. Every closing path runs
 * storeRemovals(), which empties the queue as it hands it over.
 */
#include "userinterface/picklists/ChooseTemplateDialog.h"

#include "bean/Text.h"
#include "database/model/Template.h"
#include "enumeration/Icon.h"
#include "operation/ApplicationUtilitiesLoading.h"
#include "operation/LanguageSwitch.h"
#include "operation/PickListStore.h"
#include "userinterface/picklists/AddTemplateDialog.h"
#include "userinterface/picklists/UtilitiesTemplateList.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <utility>

// A null collection is replaced by an empty one, so the later dereferences need no check; removals
// then touch only that private list.
ChooseTemplateDialog::ChooseTemplateDialog(std::shared_ptr<TemplateList> templatesCollection,
                                           TemplateType templateType, Observer observer)
    : templatesCollection(templatesCollection ? std::move(templatesCollection) : std::make_shared<TemplateList>())
    , templateType(templateType)
    , observer(std::move(observer))
{
}

void ChooseTemplateDialog::retranslateUi()
{
    setWindowTitle(Text::chooseTemplate.value_or(QString()));
    addTemplateButton->setText(Text::newTemplate.value_or(QString()));
    okButton->setText(Text::ok.value_or(QString()));
    closeButton->setText(Text::close.value_or(QString()));
    // The remove button shows only its icon; screen readers still name it.
    removeTemplateButton->setAccessibleName(Text::remove.value_or(QString()));
}

void ChooseTemplateDialog::initialize()
{
    addTemplateButton->setVisible(true);
    removeTemplateButton->setVisible(true);

    // Beside the opener, which the base centred: at the right edge, or at
    // the left edge when the windows run right to left.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // With a screen of 1920 by 1080 and a window of 400 by 600 this gives x = 1520 and y =
        // 240; in Arabic x is 0 and y stays 240.
        move(ApplicationUtilities::isArabic() ? 0 : area.width() - width(), (area.height() - height()) / 2);
    }

    // Nothing is current yet; the first change of the current row enables the button.
    removeTemplateButton->setEnabled(false);
    Utilities::prepareTemplateList(templatesListView);
    connect(addTemplateButton, &QPushButton::clicked, this, &ChooseTemplateDialog::addTemplateButtonClicked);
    connect(removeTemplateButton, &QPushButton::clicked, this, &ChooseTemplateDialog::removeTemplateButtonClicked);
    connect(okButton, &QPushButton::clicked, this, &ChooseTemplateDialog::okButtonClicked);
    connect(closeButton, &QPushButton::clicked, this, &ChooseTemplateDialog::closeButtonClicked);
    addTemplateButton->setIcon(value(Icon::ADD));
    removeTemplateButton->setIcon(value(Icon::REMOVE));
    okButton->setIcon(value(Icon::OK));
    closeButton->setIcon(value(Icon::CLOSE));
    populateListView();
}

void ChooseTemplateDialog::populateListView()
{
    templatesListModel = new MyQListModel<Template>(*templatesCollection, this);
    // setModel() gives the view a new selection model and leaves the old one to the caller, so the
    // old one is fetched first and deleted afterwards. It is null when the view had no model, and
    // deleting null does nothing. The connection below has to follow setModel(), or it would
    // listen to the selection model that is going away.
    QItemSelectionModel* previous = templatesListView->selectionModel();
    templatesListView->setModel(templatesListModel);
    delete previous;
    connect(templatesListView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ChooseTemplateDialog::templatesListViewCurrentRowChanged);
}

void ChooseTemplateDialog::templatesListViewCurrentRowChanged()
{
    removeTemplateButton->setEnabled(true);
}

void ChooseTemplateDialog::addTemplateButtonClicked()
{
    operation([this] {
        // The observer holds a guarded pointer, which turns null if the chooser is destroyed while
        // the inner dialog is still running.
        const QPointer<ChooseTemplateDialog> chooser(this);
        const std::unique_ptr<AddTemplateDialog> dialog(
            MyQDialog::create<AddTemplateDialog>(templateType, [chooser](const std::shared_ptr<Template>& added) {
                // Where the next start will list it.
                if (chooser)
                    chooser->templatesListModel->insert(
                        static_cast<int>(ApplicationUtilities::templatePosition(chooser->templatesListModel->items(), added)),
                        added);
            }));
        dialog->exec();
    });
}

void ChooseTemplateDialog::removeTemplateButtonClicked()
{
    const TemplateList selected = selectedItems<Template>(templatesListView);
    // The button stays enabled once a row has been current, even after every row is deselected, so
    // an empty selection ends here.
    if (selected.isEmpty())
        return;
    templatesListModel->remove(selected);
    templatesToRemoveCollection.append(selected);
    // The cache is searched by ItemSupport::equal, and its positions are looked up afresh for each
    // template because every removal shifts the later ones. The break leaves the inner loop right
    // after removeAt(), so one match is taken out per selected template.
    for (const std::shared_ptr<Template>& removed : selected) {
        for (qsizetype position = 0; position < templatesCollection->size(); ++position) {
            if (ItemSupport::equal(templatesCollection->at(position), removed)) {
                templatesCollection->removeAt(position);
                break;
            }
        }
    }
}

void ChooseTemplateDialog::okButtonClicked()
{
    // The opener's observer runs here: whatever it raises ends as a message.
    operation([this] {
        // A template without a text still adds its blank. The observer runs before close(), so if
        // it throws, the chooser stays open and the queued removals wait for a later closing.
        QString chosen;
        for (const std::shared_ptr<Template>& entry : selectedItems<Template>(templatesListView))
            chosen += entry->text.value_or(QString()) + QLatin1Char(' ');
        if (observer)
            observer(chosen);
        close();
    });
}

void ChooseTemplateDialog::closeButtonClicked()
{
    close();
}

void ChooseTemplateDialog::closeEvent(QCloseEvent* event)
{
    // The base's closing can go on to reject(), which calls storeRemovals() again; the queue is
    // empty by then and the second call returns at once.
    storeRemovals();
    ChooseTemplateUI::closeEvent(event);
}

void ChooseTemplateDialog::reject()
{
    storeRemovals();
    ChooseTemplateUI::reject();
}

void ChooseTemplateDialog::storeRemovals()
{
    if (templatesToRemoveCollection.isEmpty())
        return;
    const PickListStore store(nullptr, templateDAO, webServiceClient);
    store.removeTemplatesInBackground(std::exchange(templatesToRemoveCollection, TemplateList()), payload());
}
