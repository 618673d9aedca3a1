#pragma once

#include "bean/ApplicationState.h"
#include "enumeration/TemplateType.h"
#include "userinterface/framework/MyQListModel.h"
#include "userinterface/picklists/ChooseTemplateUI.h"

#include <QString>

#include <functional>
#include <memory>

class QCloseEvent;
struct Template;

// Lists the templates of one kind and hands the texts of the selected ones
// to the opener's observer as one string: each text followed by one blank,
// in ascending row order ("T1 T3 "), the empty string when none is
// selected. New Template adds one through AddTemplateDialog (stored at
// once, and put into the cache by that dialog), shown in the list in the
// order of the templates' texts; the remove button takes
// the selected templates out of the list and out of the cache at once and
// remembers them. The remembered removals are stored when the chooser
// closes, by OK, Close, the window's close box or Escape, on the shared
// worker pool: a failure there is logged and reaches nobody.
//
// templatesCollection is the live cache of the kind (PickListCaches), held
// shared; the list shows a copy of it. The chooser stands at the right edge
// of the screen, vertically centred; at the left edge in Arabic.
//
// Window thread only.
class ChooseTemplateDialog : public ChooseTemplateUI {
    Q_OBJECT

public:
    using Observer = std::function<void(const QString&)>;

    void initialize() override;

protected:
    ChooseTemplateDialog(std::shared_ptr<TemplateList> templatesCollection, TemplateType templateType,
                         Observer observer);
    void retranslateUi() override;
    void closeEvent(QCloseEvent* event) override;
    // Escape stores the removals too, like every other way of closing.
    void reject() override;

private:
    friend class MyQDialog;

    void populateListView();
    // Hands the remembered removals to the worker pool and forgets them, so
    // that no closing path stores them twice.
    void storeRemovals();

    void templatesListViewCurrentRowChanged();
    void addTemplateButtonClicked();
    void removeTemplateButtonClicked();
    void okButtonClicked();
    void closeButtonClicked();

    std::shared_ptr<TemplateList> templatesCollection;
    TemplateType templateType;
    Observer observer;
    MyQListModel<Template>* templatesListModel = nullptr;
    TemplateList templatesToRemoveCollection;
};
