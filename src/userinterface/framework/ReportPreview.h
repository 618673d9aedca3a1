#pragma once

#include "report/ReportFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

class AbstractReport;
class QTextBrowser;
class QWidget;
class WebServiceClient;
struct Payload;

// The web-service operations of one report on a client computer: the
// zipped page, the PDF and the print file, each sent the caller's envelope.
struct ReportRequests {
    QByteArray (WebServiceClient::*page)(const Payload&);
    QByteArray (WebServiceClient::*pdf)(const Payload&);
    QByteArray (WebServiceClient::*printFile)(const Payload&);
};

// What a report window does with its report, on both roads: on the main
// computer (ApplicationState::standaloneMode) the report is filled here
// from the descriptor; on a client the main computer fills it, answering
// the envelope, which the caller has filled with the report's criteria.
//
// Each page shown lies in an owner-only temporary folder of its own; the
// previous page's folder is removed once the next page is shown, and the
// last one by removeFiles() (the window's closing) or with this object.
// A folder that cannot be removed is logged, not shown.
//
// Failures (ReportException, DatabaseException, web-service failures) go
// to the caller, which runs each call inside its user-action runner; a
// failed show leaves the previous page in the view. The file and print
// dialogs go through the interaction seam; cancelling them is no failure.
//
// Owned by its window; window thread only.
class ReportPreview final {
public:
    // view is the window's, and outlives this object.
    ReportPreview(QTextBrowser* view, ReportRequests requests);

    void show(const AbstractReport& report, const Payload& envelope, WebServiceClient& client);
    // Asks where to save the PDF (starting in the folder of the last save;
    // ".pdf" is added to a name without it), writes it there, replacing a
    // file, making missing folders, and shows reportSaved. Nothing happens
    // when the user cancels.
    void savePdf(QWidget* parent, const AbstractReport& report, const Payload& envelope, WebServiceClient& client);
    // The system's print dialog, then the printer; cancelled: nothing.
    void print(QWidget* parent, const AbstractReport& report, const Payload& envelope, WebServiceClient& client);
    void removeFiles();

private:
    QTextBrowser* view;
    ReportRequests requests;
    std::optional<ReportFile> page;
    QString saveFolder;
};
