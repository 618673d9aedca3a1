/*
 * Readies a dialog in two stages. The constructor takes the shared service client and, in
 * standalone mode, the data-access objects; runConstructionSequence() then builds the form, fills
 * it and settles its size and place. The second stage is separate because it calls virtual
 * methods, which would not reach the derived class while the base constructor runs. The static
 * methods hand messages, user actions and payloads on to the shared utilities.
 */
#include "userinterface/framework/MyQDialog.h"

#include "bean/ApplicationState.h"
#include "database/dao/AllergyDAO.h"
#include "database/dao/ApplicationInformationDAO.h"
#include "database/dao/ComplaintDAO.h"
#include "database/dao/DatabaseDAO.h"
#include "database/dao/DiagnosisDAO.h"
#include "database/dao/InvestigationDAO.h"
#include "database/dao/InvestigationFileDAO.h"
#include "database/dao/MedicalProblemDAO.h"
#include "database/dao/PatientDAO.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/dao/PrescriptionDAO.h"
#include "database/dao/SettingsDAO.h"
#include "database/dao/TemplateDAO.h"
#include "database/dao/TreatmentDAO.h"
#include "userinterface/framework/UtilitiesMessages.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"

#include <QGuiApplication>
#include <QScreen>

MyQDialog::MyQDialog() : QDialog(nullptr)
{
    webServiceClient = ApplicationUtilities::serviceClient();
    // On a client computer these pointers stay null, so a dialog must test standaloneMode() before
    // it dereferences one.
    if (ApplicationState::standaloneMode()) {
        allergyDAO = AllergyDAO::instance();
        applicationInformationDAO = ApplicationInformationDAO::instance();
        settingsDAO = SettingsDAO::instance();
        complaintDAO = ComplaintDAO::instance();
        databaseDAO = DatabaseDAO::instance();
        diagnosisDAO = DiagnosisDAO::instance();
        patientVisitDAO = PatientVisitDAO::instance();
        investigationDAO = InvestigationDAO::instance();
        investigationFileDAO = InvestigationFileDAO::instance();
        medicalProblemDAO = MedicalProblemDAO::instance();
        patientDAO = PatientDAO::instance();
        prescriptionDAO = PrescriptionDAO::instance();
        templateDAO = TemplateDAO::instance();
        treatmentDAO = TreatmentDAO::instance();
    }
}

MyQDialog::~MyQDialog() = default;

void MyQDialog::runConstructionSequence()
{
    ApplicationUtilities::prepareWidget(this);
    setModal(true);
    setupUi();
    retranslateUi();
    // The localised texts may need more room than the form's English ones.
    Utilities::growToFitTexts(this);
    // This replaces the whole set of flags. Qt hides a visible window when its flags change, which
    // does no harm here because the window is not shown yet.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    centreAboveMiddle(this);
    // Position and size are noted before initialize() so that the last step can tell a window that
    // merely grew from one that initialize() moved.
    const QPoint centred = pos();
    const QSize formed = size();
    initialize();
    Utilities::prepareDateEditors(this);
    Utilities::prepareTables(this);
    Utilities::prepareTextEditors(this);
    Utilities::prepareLabels(this);
    Utilities::prepareProgressBars(this);
    Utilities::prepareScrollAreas(this);
    Utilities::focusFirstField(this);
    // What initialize() filled in may need more room still; the window keeps
    // its form's size otherwise, the room its spacers take included.
    Utilities::growToFitTexts(this);
    // Centred again unless initialize() has placed the window itself.
    if (size() != formed && pos() == centred)
        centreAboveMiddle(this);
}

void MyQDialog::operation(const MyRunnable& action)
{
    Utilities::callServerService(action);
}

Payload MyQDialog::payload()
{
    return ApplicationUtilities::payLoadWithAuthenticationDetails();
}

bool MyQDialog::standaloneMode()
{
    return ApplicationState::standaloneMode();
}

void MyQDialog::showErrorMessage(TextKey key)
{
    Utilities::showErrorMessage(key);
}

void MyQDialog::showInformationMessage(TextKey key)
{
    Utilities::showInformationMessage(key);
}

void MyQDialog::showSuccessMessage(TextKey key)
{
    Utilities::showSuccessMessage(key);
}

void MyQDialog::reject()
{
    // A page inside another window is not a window itself; without this return, QDialog::reject()
    // would hide it within its host.
    if (!isWindow())
        return;
    QDialog::reject();
}

void centreAboveMiddle(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the window stays where it is.
    if (screen == nullptr)
        return;
    const QRect area = screen->geometry();
    // A 600 by 400 window on a 1920 by 1080 screen goes to (660, 305). A window as tall as that
    // screen gets y = -35, so its top lies off the screen.
    window->move((area.width() - window->width()) / 2, (area.height() - window->height() - 70) / 2);
}
