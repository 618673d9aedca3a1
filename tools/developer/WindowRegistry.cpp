/*
 * Collects the windows in one shared list while statics are initialised, and hands out sorted
 * copies of it afterwards.
 */
#include "WindowRegistry.h"

#include <algorithm>

namespace {

// Created on first use, because registrations in other source files may run before this file's own
// statics would exist.
QList<DeveloperWindow>& registered()
{
    static QList<DeveloperWindow> windows;
    return windows;
}

} // namespace

QString DeveloperWindow::name() const
{
    return state.isEmpty() ? className : className + QLatin1Char('-') + state;
}

void WindowRegistry::add(const DeveloperWindow& window)
{
    registered().append(window);
}

QList<DeveloperWindow> WindowRegistry::windows()
{
    QList<DeveloperWindow> windows = registered();
    std::stable_sort(windows.begin(), windows.end(),
                     [](const DeveloperWindow& left, const DeveloperWindow& right) { return left.name() < right.name(); });
    return windows;
}

std::optional<DeveloperWindow> WindowRegistry::find(const QString& name)
{
    const QList<DeveloperWindow> all = windows();
    // Full names go first: "MainWindow" finds the plain window, and a class with states alone
    // falls to the second loop, where "QFileDialog" gives "QFileDialog-folder".
    for (const DeveloperWindow& window : all) {
        if (window.name() == name)
            return window;
    }
    for (const DeveloperWindow& window : all) {
        if (window.className == name)
            return window;
    }
    return std::nullopt;
}

WindowRegistration::WindowRegistration(std::initializer_list<DeveloperWindow> windows)
{
    for (const DeveloperWindow& window : windows)
        WindowRegistry::add(window);
}
