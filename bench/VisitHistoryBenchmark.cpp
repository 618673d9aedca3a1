// The visit windows over a generated practice on the main computer: the
// history page with the empty patient entry over one month, the window of the
// patient with the long history, and opening the edit of a visit that holds
// 30 MB of investigation files (stored first into the practice given).
//
//   cliniveron-bench-visits [--runs N] FOLDER   (FOLDER holds "data", made by
//                                                 cliniveron-generate-practice)

#include "PracticeGenerator.h"

#include "bean/ApplicationState.h"
#include "database/dao/PatientDAO.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "database/model/Patient.h"
#include "database/model/PatientVisit.h"
#include "enumeration/InvestigationType.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "userinterface/visits/EditPatientVisitDialog.h"
#include "userinterface/visits/PatientVisitHistoryDialog.h"
#include "utility/Utilities.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QCommandLineParser>
#include <QDate>
#include <QElapsedTimer>
#include <QTableView>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The median of the runs, in milliseconds.
double median(int runs, const std::function<void()>& work)
{
    // The elapsed time covers all of work(), so a window that the callback builds and owns is also
    // destroyed within the measured time. At least one run is needed, as at() must find an
    // element; main() guarantees this.
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // An odd count gives the middle time, 5 runs taking index 2. An even count takes the upper of
    // the two middle times rather than their mean: 4 runs also take index 2, the third smallest.
    return times.at(times.size() / 2);
}

// Looks the table up by its object name, so renaming it in the window makes this give -1, as does
// a table without a model. The -1 would be printed as the number of visits.
int rows(QWidget* window)
{
    const auto* table = window->findChild<QTableView*>(QStringLiteral("patientVisitsTableView"));
    return table && table->model() ? table->model()->rowCount() : -1;
}

} // namespace

// Checks the argument and the practice's size before the program is initialised, and ends with 2
// if either fails. The three figures follow in a fixed order, the one that writes to the database
// last.
int main(int argc, char* argv[])
{
    // The records' dates are read as the program reads them.
    Utilities::prepareTimeZone();
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each figure."),
                                        QStringLiteral("count"), QStringLiteral("5"));
    parser.addOption(runsOption);
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The folder of the practice's \"data\"."));
    parser.process(application);
    QTextStream out(stdout);
    if (parser.positionalArguments().size() != 1) {
        out << "Name the folder of the practice.\n";
        return 2;
    }
    // toInt() gives 0 for text that is no number, so "abc", "0" and "-3" all end up as one run.
    const int runs = std::max(1, parser.value(runsOption).toInt());
    QString folder = parser.positionalArguments().constFirst();
    // The file name is appended directly to the folder: "/tmp/practice" must become
    // "/tmp/practice/" to give "/tmp/practice/data".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const std::optional<Practice::Size> size = Practice::readSize(folder + QStringLiteral("data"));
    if (!size) {
        out << "The practice's size is not known (" << folder << "data.practice).\n";
        return 2;
    }
    // Set ahead of initializeApplication(), so that the mode is already in place while the
    // start-up runs.
    ApplicationState::standaloneMode(true);
    ApplicationUtilities::StartupOptions options;
    options.programFolder = folder;
    ApplicationUtilities::initializeApplication(options);

    const QDate practiceDay(2016, 5, 1);
    int pageRows = 0;
    // Building the window, searching, counting the rows and closing it are timed together.
    // pageRows is overwritten by each run and keeps the last count.
    const double page = median(runs, [&pageRows, &practiceDay] {
        const std::unique_ptr<PatientVisitHistoryDialog> dialog(MyQDialog::create<PatientVisitHistoryDialog>());
        // The generated practice ends on its own fixed day: the month before it.
        dialog->fromDateTimeEdit->setDate(practiceDay.addMonths(-1));
        // With the practice day at 1 May 2016 the search runs from 1 April to 2 May 2016.
        dialog->toDateTimeEdit->setDate(practiceDay.addDays(1));
        dialog->searchButtonClicked();
        pageRows = rows(dialog.get());
    });
    out << QStringLiteral("History page, empty patient, one month: %1 ms (%2 visits of %3 patients / %4 visits)\n")
               .arg(page, 0, 'f', 1).arg(pageRows).arg(size->patients).arg(size->visits());

    // The facts are derived from the size read above, which is how the busy patient's key is
    // matched to this practice. first() needs that patient to be in the database.
    const Practice::Facts facts(*size);
    PatientSearch patientSearch;
    patientSearch.patientId = facts.patientKey(facts.busyPatient());
    const std::shared_ptr<Patient> busy = PatientDAO::instance()->find(&patientSearch).first();
    int windowRows = 0;
    // The patient is loaded once, outside the timing, and shared by the windows of all the runs.
    const double window = median(runs, [&busy, &windowRows] {
        const std::unique_ptr<PatientVisitHistoryDialog> dialog(MyQDialog::create<PatientVisitHistoryDialog>(busy));
        // Every visit of the patient, not only those of the last year.
        dialog->fromDateTimeEdit->setDate(QDate(1990, 1, 1));
        dialog->searchButtonClicked();
        windowRows = rows(dialog.get());
    });
    out << QStringLiteral("Window of one patient, built and searched over all %1 visits: %2 ms\n")
               .arg(windowRows).arg(window, 0, 'f', 1);

    PatientVisit heavy;
    heavy.patientId = busy->patientId;
    heavy.visitDate = QDateTime::currentDateTime();
    QList<std::shared_ptr<Investigation>> investigations;
    for (int index = 0; index < 3; ++index) {
        auto investigation = std::make_shared<Investigation>();
        investigation->name = QStringLiteral("Scan %1").arg(index);
        investigation->investigationType = value(InvestigationType::RADIOLOGY);
        investigation->creationDate = heavy.visitDate;
        auto file = std::make_shared<InvestigationFile>();
        file->fileName = QStringLiteral("scan%1.bin").arg(index);
        // The division rounds down, so the three files together never exceed the limit: a limit of
        // 100 would give 33 bytes each, 99 in all. Each file is filled with its own letter, a, b
        // or c.
        file->file = QByteArray(static_cast<int>(PatientVisit::maximumInvestigationFilesSize / 3), char('a' + index));
        investigation->investigationFiles = QList<std::shared_ptr<InvestigationFile>>{file};
        investigations.append(investigation);
    }
    heavy.investigations = investigations;
    // Saved once and untimed, after the history figures, so that this visit is not counted in
    // them. The edit below dereferences heavy.patientVisitId, which nothing here sets, so it
    // relies on save() to fill it in.
    PatientVisitDAO::instance()->save(heavy);
    // Only the construction and destruction of the dialog are timed; it is not shown here.
    const double edit = median(runs, [&heavy] {
        const std::unique_ptr<EditPatientVisitDialog> dialog(
            MyQDialog::create<EditPatientVisitDialog>(*heavy.patientVisitId));
    });
    out << QStringLiteral("Edit of a visit with 30 MB of files: %1 ms\n").arg(edit, 0, 'f', 1);
    return 0;
}
