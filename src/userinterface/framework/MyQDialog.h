#pragma once

#include "enumeration/TextKey.h"
#include "userinterface/framework/ApplicationUtilitiesWidgets.h"
#include "userinterface/framework/BaseWidget.h"
#include "userinterface/framework/UtilitiesCallServerService.h"
#include "userinterface/framework/UtilitiesWidgets.h"
#include "webservice/Payload.h"

#include <QDialog>
#include <QList>

#include <memory>
#include <optional>
#include <utility>

class AllergyDAO;
class ApplicationInformationDAO;
class ComplaintDAO;
class DatabaseDAO;
class DiagnosisDAO;
class InvestigationDAO;
class InvestigationFileDAO;
class MedicalProblemDAO;
class PatientDAO;
class PatientVisitDAO;
class PrescriptionDAO;
class SettingsDAO;
class TemplateDAO;
class TreatmentDAO;
class WebServiceClient;

// The base of every dialog, form and page of the program but the main
// window and the first-start language choice.
//
// A window is a pair: the form class XxxUI derives from MyQDialog and from
// the generated Ui::XxxUI and implements setupUi() as Ui::XxxUI::setupUi(this);
// the logic class XxxDialog derives from the form and overrides
// retranslateUi() (every visible text from Text, never the form's English)
// and initialize(). Windows are made only by create<T>(...), which
// constructs the window (its constructor stores its arguments and touches no
// widget) and then runs the construction sequence:
//   the style sheet, modality, setupUi(), retranslateUi(), the window flags,
//   centring (35 pixels above the screen's centre), initialize(), then every
//   date editor, table, list, note, label and scroll area of the window as
//   Utilities::prepareDateEditors, prepareTables, prepareTextEditors,
//   prepareLabels and prepareScrollAreas set them up, the focus on the window's first field unless
//   initialize() gave it to another (Utilities::focusFirstField), and last
//   the size: the form's own, larger only where the window's texts need
//   more room (Utilities::growToFitTexts), centred again when it grew.
// A failure anywhere in it deletes the window and reaches the caller of
// create(); the window is never shown. The caller owns the new window (set
// Qt::WA_DeleteOnClose or delete it) and shows it or runs exec().
//
// The data-access references are those of the running container in
// standalone mode (taken at construction: the container must run), and
// empty on a client computer; the web-service client is set in both modes.
// The container owns them; a dialog only uses them.
//
// Window thread only.
class MyQDialog : public QDialog, public BaseWidget {
    Q_OBJECT

public:
    ~MyQDialog() override;

    template <typename T, typename... Arguments>
    static T* create(Arguments&&... arguments)
    {
        std::unique_ptr<T> dialog(new T(std::forward<Arguments>(arguments)...));
        static_cast<MyQDialog*>(dialog.get())->runConstructionSequence();
        return dialog.release();
    }

    // Runs a user action: every failure ends as one message box
    // (Utilities::callServerService) and nothing escapes to the caller.
    static void operation(const MyRunnable& action);
    // The envelope of a call to the main computer: the settings' language,
    // the logged-in user's name and stored password form, nothing else.
    static Payload payload();
    static bool standaloneMode();

    // The first constant of the list whose value() equals the value; none
    // for an empty list, an absent value or a value that none carries.
    template <typename E, typename V>
    static std::optional<E> enumConstant(const QList<E>& constants, const V& wanted)
    {
        for (const E constant : constants) {
            // Unqualified: found where the constant's type is declared when
            // the call is made, whatever kind of enumeration it is.
            if (value(constant) == wanted)
                return constant;
        }
        return std::nullopt;
    }
    template <typename E, typename V>
    static std::optional<E> enumConstant(const QList<E>& constants, const std::optional<V>& value)
    {
        if (!value)
            return std::nullopt;
        return enumConstant(constants, *value);
    }

    // Plain message boxes with one OK button, through the interaction seam.
    static void showErrorMessage(TextKey key);
    static void showInformationMessage(TextKey key);
    static void showSuccessMessage(TextKey key);

    // The widget helpers, under the names the dialogs use.
    template <typename Item>
    static void populateComboBox(QComboBox* comboBox, const QList<Item>& items, bool emptyFirst = false)
    {
        Utilities::populateComboBox(comboBox, items, emptyFirst);
    }
    template <typename Item>
    static void populateList(QListView* view, const QList<Item>& items)
    {
        Utilities::populateList(view, items);
    }
    template <typename R>
    static MyQTableModel<R>* populateTable(QTableView* view, const QList<std::shared_ptr<R>>& rows,
                                           const TableColumns& columns)
    {
        return Utilities::populateTable(view, rows, columns);
    }
    template <typename Item>
    static void select(QComboBox* comboBox, const Item& item)
    {
        Utilities::select(comboBox, item);
    }
    template <typename T>
    static Utilities::SelectedItem<T> selectedItem(const QComboBox* comboBox)
    {
        return Utilities::selectedItem<T>(comboBox);
    }
    template <typename R>
    static std::shared_ptr<R> selectedItem(const QTableView* view)
    {
        return Utilities::selectedItem<R>(view);
    }
    template <typename T>
    static QList<ItemSupport::Item<T>> selectedItems(const QListView* view)
    {
        return Utilities::selectedItems<T>(view);
    }

    // Escape in a page (a dialog shown inside another window) does nothing:
    // the page stays. A window of its own closes as a QDialog does.
    void reject() override;

protected:
    MyQDialog();

    // Builds the form into this dialog: Ui::XxxUI::setupUi(this).
    virtual void setupUi() = 0;
    // Sets the title and every text from Text.
    virtual void retranslateUi() = 0;

    std::shared_ptr<WebServiceClient> webServiceClient;
    std::shared_ptr<AllergyDAO> allergyDAO;
    std::shared_ptr<ApplicationInformationDAO> applicationInformationDAO;
    std::shared_ptr<SettingsDAO> settingsDAO;
    std::shared_ptr<ComplaintDAO> complaintDAO;
    std::shared_ptr<DatabaseDAO> databaseDAO;
    std::shared_ptr<DiagnosisDAO> diagnosisDAO;
    std::shared_ptr<PatientVisitDAO> patientVisitDAO;
    std::shared_ptr<InvestigationDAO> investigationDAO;
    std::shared_ptr<InvestigationFileDAO> investigationFileDAO;
    std::shared_ptr<MedicalProblemDAO> medicalProblemDAO;
    std::shared_ptr<PatientDAO> patientDAO;
    std::shared_ptr<PrescriptionDAO> prescriptionDAO;
    std::shared_ptr<TemplateDAO> templateDAO;
    std::shared_ptr<TreatmentDAO> treatmentDAO;

private:
    void runConstructionSequence();
};

// Moves the window to ((screen width - width) / 2, (screen height - height
// - 70) / 2) of the primary screen, whole numbers, unclamped.
void centreAboveMiddle(QWidget* window);
