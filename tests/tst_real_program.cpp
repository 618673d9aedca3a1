// Starts the real "cliniveron" executable on an X display (ctest runs this
// test under xvfb-run) in a fresh folder, as a user would on a new
// computer: the first-start language choice, then the main window. Both are
// closed the way a window manager closes a window (WM_DELETE_WINDOW), and
// the program must end with status 0 having created its database.
//
// The real "cliniveron-client" is started the same way against the real
// stand-in of the main computer, logged in with a remembered login and
// ended from its main window: it must end with status 0 too.
#include "database/DatabaseConnection.h"
#include "database/DatabaseCredentials.h"
#include "database/DatabaseStatement.h"
#include "enumeration/TextConstant.h"
#include "operation/ApplicationUtilitiesLoginDetails.h"
#include "utility/Preferences.h"
#include "webservice/client/ClientPreferences.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#ifndef CLINIVERON_EXECUTABLE
#error "CLINIVERON_EXECUTABLE names the program under test"
#endif
#ifndef CLINIVERON_CLIENT_EXECUTABLE
#error "CLINIVERON_CLIENT_EXECUTABLE names the client program under test"
#endif
#ifndef CLINIVERON_STANDIN_EXECUTABLE
#error "CLINIVERON_STANDIN_EXECUTABLE names the main computer's stand-in"
#endif

namespace {

// The X windows of the display by title.
class XDisplay {
public:
    XDisplay() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~XDisplay() { xcb_disconnect(m_connection); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool isOpen() const { return xcb_connection_has_error(m_connection) == 0; }

    // A mapped top-level window whose title is the given one (or, with
    // prefix, begins with it); 0 when none.
    xcb_window_t findWindow(const QString& title, bool prefix = false)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root), nullptr), &std::free);
        if (!tree)
            return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int position = 0; position < xcb_query_tree_children_length(tree.get()); ++position) {
            if (!isViewable(children[position]))
                continue;
            const QString shown = titleOf(children[position]);
            if (shown == title || (prefix && shown.startsWith(title)))
                return children[position];
        }
        return 0;
    }

    // What a window manager sends when the user clicks the close button.
    void askToClose(xcb_window_t window)
    {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

    // A press and a release of the Return key, sent to the window's client
    // as a synthetic event.
    void pressReturn(xcb_window_t window)
    {
        const xcb_keycode_t code = keycodeOf(0xff0d);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t event;
            std::memset(&event, 0, sizeof event);
            event.response_type = type;
            event.detail = code;
            event.time = XCB_CURRENT_TIME;
            event.root = root;
            event.event = window;
            event.child = XCB_NONE;
            event.same_screen = 1;
            xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        }
        xcb_flush(m_connection);
    }

private:
    // The first key code that carries the key symbol; 0 when none does.
    xcb_keycode_t keycodeOf(xcb_keysym_t symbol)
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_keyboard_mapping_reply(
                m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, static_cast<uint8_t>(count)),
                nullptr),
            &std::free);
        if (!mapping)
            return 0;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int perCode = mapping->keysyms_per_keycode;
        for (int index = 0; index < count * perCode; ++index) {
            if (symbols[index] == symbol)
                return static_cast<xcb_keycode_t>(setup->min_keycode + index / perCode);
        }
        return 0;
    }

    xcb_atom_t atom(const char* name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    bool isViewable(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
            &std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    QString titleOf(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
            xcb_get_property_reply(
                m_connection,
                xcb_get_property(m_connection, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024),
                nullptr),
            &std::free);
        if (!property)
            return QString();
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(property.get())),
                                 xcb_get_property_value_length(property.get()));
    }

    xcb_connection_t* m_connection;
};

} // namespace

class TestRealProgram : public QObject {
    Q_OBJECT

private:
    // Waits up to 30 seconds for the window; 0 when it did not come.
    static xcb_window_t waitForWindow(XDisplay& display, const QString& title, QProcess& program,
                                      bool prefix = false)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000 && program.state() == QProcess::Running) {
            if (const xcb_window_t window = display.findWindow(title, prefix))
                return window;
            QTest::qWait(100);
        }
        return 0;
    }

    // One connection for the whole test program: the X server of xvfb-run
    // resets when its last client leaves, and a connection made during the
    // reset fails.
    static XDisplay& sharedDisplay()
    {
        static XDisplay display;
        return display;
    }

    // The folder "program" in folder with its own copy of the executable and
    // its configuration.
    static bool copyProgram(const QTemporaryDir& folder, const QString& executable, QString* program)
    {
        const QString programFolder = folder.filePath(QStringLiteral("program"));
        if (!QDir().mkpath(programFolder))
            return false;
        *program = programFolder + QLatin1Char('/') + QFileInfo(executable).fileName();
        if (!QFile::copy(executable, *program))
            return false;
        // The feedback check on closing asks a closed loopback port, never the maker's site.
        QFile configuration(programFolder + QStringLiteral("/configuration.ini"));
        if (!configuration.open(QIODevice::WriteOnly))
            return false;
        configuration.write("[feedback]\nurl=https://127.0.0.1:9/feedback\n");
        return configuration.flush();
    }

    // A program folder with its own copy of the program and its
    // configuration, and the environment of a user of its own.
    static bool prepareFolder(const QTemporaryDir& folder, QString* program, QProcessEnvironment* environment)
    {
        if (!copyProgram(folder, QStringLiteral(CLINIVERON_EXECUTABLE), program))
            return false;
        *environment = QProcessEnvironment::systemEnvironment();
        environment->insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
        environment->insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
        environment->insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return true;
    }

    static void startProgram(QProcess& process, const QString& program, const QProcessEnvironment& environment,
                             const QTemporaryDir& folder)
    {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder.path());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, QStringList());
    }

private Q_SLOTS:
    // A second copy on the folder of a running one says so and ends; once
    // the first was killed (its lock left behind), the next copy starts.
    void aSecondCopyIsRefusedWhileTheFirstRunsAndAcceptedAfterItWasKilled()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("No X display: run under xvfb-run");
        XDisplay& display = sharedDisplay();
        QVERIFY(display.isOpen());
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString program;
        QProcessEnvironment environment;
        QVERIFY(prepareFolder(folder, &program, &environment));

        QProcess first;
        startProgram(first, program, environment, folder);
        QVERIFY(first.waitForStarted(10000));
        QVERIFY2(waitForWindow(display, QStringLiteral("Language Select"), first) != 0,
                 "the first copy did not come up");

        QProcess second;
        startProgram(second, program, environment, folder);
        QVERIFY(second.waitForStarted(10000));
        const xcb_window_t refusal = waitForWindow(display, QStringLiteral("Error"), second);
        QVERIFY2(refusal != 0, "the second copy did not say that the program runs");
        display.askToClose(refusal);
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(first.state(), QProcess::Running);

        first.kill();
        QVERIFY(first.waitForFinished(10000));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("program/data.lock"))));

        QProcess third;
        startProgram(third, program, environment, folder);
        QVERIFY(third.waitForStarted(10000));
        const xcb_window_t mainWindow = waitForWindow(display, QStringLiteral("Cliniveron"), third);
        QVERIFY2(mainWindow != 0, "the copy after the killed one did not start");
        display.askToClose(mainWindow);
        QVERIFY(third.waitForFinished(30000));
        QCOMPARE(third.exitCode(), 0);
        // A copy that ended normally leaves no lock behind.
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("program/data.lock"))));
    }

    void aFreshStartShowsTheLanguageChoiceThenTheMainWindowAndEndsWithZero()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("No X display: run under xvfb-run");
        XDisplay& display = sharedDisplay();
        QVERIFY(display.isOpen());

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString program;
        QProcessEnvironment environment;
        QVERIFY(prepareFolder(folder, &program, &environment));
        const QString programFolder = QFileInfo(program).absolutePath();
        QProcess process;
        startProgram(process, program, environment, folder);
        QVERIFY(process.waitForStarted(10000));

        const xcb_window_t languageChoice = waitForWindow(display, QStringLiteral("Language Select"), process);
        QVERIFY2(languageChoice != 0, "the language choice did not open");
        display.askToClose(languageChoice);

        const xcb_window_t mainWindow = waitForWindow(display, QStringLiteral("Cliniveron"), process);
        QVERIFY2(mainWindow != 0, "the main window did not open");
        // It stays until it is closed.
        QTest::qWait(1500);
        QCOMPARE(process.state(), QProcess::Running);
        display.askToClose(mainWindow);

        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // The new database opens with the program's key and holds the language of the choice.
        const QString database = programFolder + QStringLiteral("/data");
        QVERIFY(QFile::exists(database));
        DatabaseConnection connection(database, DatabaseCredentials::databaseKey());
        DatabaseStatement language(connection, QStringLiteral("SELECT language FROM settings"));
        QVERIFY(language.step());
        QCOMPARE(language.columnText(0), QStringLiteral("English"));
    }

    // A client whose pool has reached the main computer ends with status 0:
    // its worker threads end before the logging and the static objects go.
    void aLoggedInClientEndsWithZeroFromItsMainWindow()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("No X display: run under xvfb-run");
        // The client talks to the main computer's fixed port: the client and
        // the stand-in share a network namespace of their own, so no other
        // program on this computer is in the way.
        if (std::system("unshare -rn true >/dev/null 2>&1") != 0)
            QSKIP("Network namespaces are not allowed here (unshare -rn fails)");
        XDisplay display;
        QVERIFY(display.isOpen());

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString program;
        QVERIFY(copyProgram(folder, QStringLiteral(CLINIVERON_CLIENT_EXECUTABLE), &program));
        const QString programFolder = QFileInfo(program).absolutePath();
        // The built-in administrator, remembered; the main computer on this
        // computer; not the first start, so no language choice.
        LoginDetails remembered;
        remembered.username = QStringLiteral("admin");
        remembered.password = QStringLiteral("admin");
        ApplicationUtilities::saveLoginDetails(remembered, programFolder + QStringLiteral("/ldet"));
        const QString configurationHome = folder.filePath(QStringLiteral("config"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configurationHome));
        ClientPreferences::storeMainComputerAddress(QStringLiteral("127.0.0.1"));
        {
            const std::unique_ptr<QSettings> preferences = Preferences::open();
            preferences->setValue(TextConstant::NUMBER_OF_TIMES_PROGRAM_OPENED, 5);
            preferences->sync();
            QVERIFY(preferences->fileName().startsWith(configurationHome));
        }

        const QString script = QStringLiteral(
            "ip link set lo up || exit 97\n"
            "mkdir -p standin && (cd standin && exec \"$1\" --port 10456 --database \"$2\" >\"$3\" 2>&1) &\n"
            "standin=$!\n"
            "tries=0\n"
            "until grep -q listens \"$3\" 2>/dev/null; do tries=$((tries + 1)); [ $tries -gt 300 ] && exit 98; sleep 0.1; done\n"
            "\"$4\"\n"
            "status=$?\n"
            "kill $standin\n"
            "wait $standin\n"
            "exit $status\n");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configurationHome);
        // A session's own runtime folder, as a desktop gives one.
        const QString runtime = folder.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder.path());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("unshare"),
                      {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                       QStringLiteral(CLINIVERON_STANDIN_EXECUTABLE), folder.filePath(QStringLiteral("standin-data")),
                       folder.filePath(QStringLiteral("standin.out")), program});
        QVERIFY(process.waitForStarted(10000));

        const xcb_window_t login = waitForWindow(display, QStringLiteral("Login"), process);
        QVERIFY2(login != 0, "the login did not open");
        display.pressReturn(login);
        const xcb_window_t mainWindow = waitForWindow(display, QStringLiteral("Cliniveron - "), process, true);
        QVERIFY2(mainWindow != 0, "the main window did not open after the login");
        // The presets and templates come on the pool meanwhile.
        QTest::qWait(2000);
        QCOMPARE(process.state(), QProcess::Running);
        display.askToClose(mainWindow);

        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // No thread of the client ended after its static objects: such a
        // thread's last warning went into a logging that was being destroyed.
        // The log is made with its first message: it may be missing.
        QFile log(folder.filePath(QStringLiteral("logs.log")));
        const QByteArray written = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        QVERIFY2(!written.contains("QThreadStorage"), written.constData());
    }
};

QTEST_GUILESS_MAIN(TestRealProgram)
#include "tst_real_program.moc"
