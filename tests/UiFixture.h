#pragma once

// The set-up of a window test: a program folder of its own with a new
// database, the preferences store and the log redirected into it, the
// shared start-up run over it in standalone mode, and a recording user who
// answers every box, file dialog, browser launch and exit through the
// interaction seam. Use one per test program:
//
//   UiFixture fixture;                       // a member of the test class
//   void initTestCase() { fixture.start(); } // QVERIFY(fixture.started())
//   void init() { fixture.resetUser(); }     // fresh answers for each test
//   void cleanupTestCase() { fixture.stop(); }
//
// Answers are scripted on fixture.user() (answerMessage(...)) before the
// action; what was asked is read from it afterwards.

#include "bean/ApplicationState.h"
#include "database/model/Settings.h"
#include "enumeration/Language.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "operation/LanguageSwitch.h"
#include "operation/SingleInstanceLock.h"
#include "userinterface/framework/RecordingUserInteraction.h"
#include "userinterface/mainwindow/ProgramStart.h"
#include "utility/Logging.h"

#include <QDir>
#include <QListView>
#include <QStringList>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

class UiFixture {
public:
    // The start-up's lock on the database stands in the folder, which goes
    // with this fixture: give it up first.
    ~UiFixture() { SingleInstanceLock::releaseAll(); }

    // The start-up over a new program folder; false when it failed.
    bool start() { return prepare() && restart(); }

    // Everything of start() but the start-up itself, for a test that runs
    // another one over folder() (whose database does not exist yet).
    bool prepare()
    {
        if (!m_folder.isValid())
            return false;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.filePath(QStringLiteral("preferences")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.filePath(QStringLiteral("preferences")));
        Logging::initialize(Logging::Options{m_folder.filePath(QStringLiteral("logs.log")), 4 * 1024 * 1024, false});
        resetUser();
        Main::connectDesktopToUserInteraction();
        return true;
    }

    // The start-up again over the same folder, for instance after a flow that
    // ended the program (Main::endProgram stops the database).
    bool restart()
    {
        ApplicationUtilities::StartupOptions options;
        options.programFolder = folder();
        try {
            ApplicationUtilities::initializeApplication(options);
        } catch (...) {
            return false;
        }
        return true;
    }

    // The folder of the program's database, ending in "/".
    QString folder() const { return m_folder.path() + QLatin1Char('/'); }

    RecordingUserInteraction& user() { return *m_user; }

    // A new recording user in place of the previous one.
    void resetUser()
    {
        m_scope.reset();
        m_user = std::make_shared<RecordingUserInteraction>();
        m_scope = std::make_unique<ScopedUserInteraction>(m_user);
    }

    // The whole program in the language: layout direction, date formats,
    // locale, text bundle and Text.
    static void useLanguage(Language language)
    {
        ApplicationState::settings()->language = value(language);
        ApplicationUtilities::switchLanguage();
    }

    void stop()
    {
        ApplicationUtilities::stopScheduledTasks();
        ApplicationUtilities::shutdownDatabase();
        m_scope.reset();
    }

private:
    QTemporaryDir m_folder;
    std::shared_ptr<RecordingUserInteraction> m_user;
    std::unique_ptr<ScopedUserInteraction> m_scope;
};

// The texts of a list's rows, top to bottom.
inline QStringList listRows(const QListView* view)
{
    QStringList rows;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        rows.append(view->model()->index(row, 0).data().toString());
    return rows;
}
