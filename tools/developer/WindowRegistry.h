#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>

class QWidget;

// One window that the developer tool can open and draw.
struct DeveloperWindow {
    // The window's class name, as --list prints it and --window takes it.
    QString className;
    // A state of the window besides its plain one ("client"); empty for the
    // plain one. The gallery adds it to the picture's name.
    QString state;
    // Builds the window, complete and not shown; the caller owns it. Runs
    // after the start-up, with the developer logged in, over the sample
    // practice in the gallery (patient 1 exists there).
    std::function<QWidget*()> build;
    // Built in client mode, against the main computer's stand-in.
    bool clientMode = false;

    // "MainWindow", or "SettingsDialog-client" for a state.
    QString name() const;
};

// The windows the tool knows. Each family of windows registers itself from
// a source file of its own under tools/developer/windows/, through a static
// WindowRegistration; adding windows never edits a shared list.
class WindowRegistry {
public:
    WindowRegistry() = delete;

    static void add(const DeveloperWindow& window);
    // Sorted by name.
    static QList<DeveloperWindow> windows();
    // By name() or by class name alone (its first state then).
    static std::optional<DeveloperWindow> find(const QString& name);
};

// Registers windows while the program's statics are set up:
//   const WindowRegistration registration{
//       {QStringLiteral("AboutDialog"), QString(), [] { return MyQDialog::create<AboutDialog>(); }},
//   };
class WindowRegistration {
public:
    WindowRegistration(std::initializer_list<DeveloperWindow> windows);
};
