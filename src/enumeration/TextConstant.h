#pragma once

#include <QString>

// The fixed texts of the program under one name each: file names, the texts
// of the discovery protocol, preference keys, tool-bar styles, a header name
// and the logger name.
//
// The fixed texts are plain constants, built during static initialisation:
// read them from functions, never from another file's static initialiser.
// APPLICATION_NAME() is taken from the running software package on its first
// call and unchanged afterwards. Every member may be read from any thread.
class TextConstant {
public:
    TextConstant() = delete;

    // The program's name, shown in the main window's title.
    static QString APPLICATION_NAME();

    // Response header in which the main computer returns an error code number.
    static inline const QString ERROR_CODE_HEADER_KEY = QStringLiteral("Error-Code");
    // The answer of the main computer's check operation.
    static inline const QString SERVER_RUNNING = QStringLiteral("Server is running");
    // Base names of the database file beside the program, and of a client's local copy.
    static inline const QString DATABASE_FILE_NAME = QStringLiteral("data");
    static inline const QString CLIENT_DATABASE_FILE_NAME = QStringLiteral("client-data");
    // Earliest accepted birth date, read with the pattern "yyyy-M-d".
    static inline const QString MINIMUM_ALLOWED_DATE = QStringLiteral("1894-3-2");
    static inline const QString BACKUP_EXTENSION = QStringLiteral("cvbackup");
    // Discovery of the main computer: multicast group, request text and answer text.
    static inline const QString MULTICAST_ADDRESS = QStringLiteral("239.192.1.16");
    static inline const QString REQUEST_SERVER_ADDRESS = QStringLiteral("I'm looking for your ip address, server");
    static inline const QString REPLY_TO_SERVER_ADDRESS_REQUEST = QStringLiteral("My address is in the packet, client");
    // Style sheets of the small tool bars (patient search, visit history) and of the application menu.
    static inline const QString TOOLBAR_STYLE =
        QStringLiteral("QToolBar {border: none} QToolButton {height: 16px; width: 16px;}");
    static inline const QString MENU_TOOLBAR_STYLE =
        QStringLiteral("QToolBar {border: none} QToolButton {height: 56px; width: 99px;}");
    // The remembered-login file beside the program.
    static inline const QString LOGIN_DETAILS_FILE = QStringLiteral("ldet");
    // Preference key recording the first use of the patient search page.
    static inline const QString FIRST_TIME_PREFERENCE_KEY = QStringLiteral("first_time");
    // Text colour of the entry that adds a new item to a preset list.
    static inline const QString ADD_NEW_PRESET_ITEM_TEXT_COLOR = QStringLiteral("#3F982F");
    // The logger shared by Utilities, ApplicationUtilities, Main and AboutDialog.
    static inline const QString LOGGER_NAME = QStringLiteral("log");
    // Preference keys of the start counter and of the feedback prompt's state.
    static inline const QString NUMBER_OF_TIMES_PROGRAM_OPENED = QStringLiteral("notpo");
    static inline const QString NUMBER_OF_TIMES_FEEDBACK_DIALOG_SHOWN = QStringLiteral("notfds");
    static inline const QString FEEDBACK_YES_BUTTON_CLICKED = QStringLiteral("fybc");
    static inline const QString FEEDBACK_YES_BUTTON_CLICK_DATE = QStringLiteral("fybcd");
    static inline const QString FEEDBACK_NO_BUTTON_CLICK_DATE = QStringLiteral("fnbcd");
    // The feedback page on the maker's site, always https and with the path
    // "/feedback": the configuration's "feedback/url" (an address of another
    // form is ignored), else the build's CLINIVERON_FEEDBACK_URL.
    static QString FEEDBACK_URL();
};
