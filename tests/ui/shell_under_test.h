#pragma once

// The app shell (Main.qml) loaded in a window as the program loads it, over the screens' test
// doubles (scripted backend and controller, hand-driven timers, recording printers), as the
// page tests use it.

#include "../unit/ui/screen_fixture.h"
#include "application.h"
#include "ui/shell_view_model.h"

#include <QDebug>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <functional>

class ShellUnderTest
{
public:
    ShellUnderTest() : shell(fixture.controller, QStringLiteral("https://backend.test")) { }

    // A fault in a binding or a handler of the pages shows as a warning: it fails the test.
    static void failOnQmlWarnings()
    {
        QTest::failOnWarning(QRegularExpression(
            QStringLiteral("qrc:/Tavelo/.*(Error|error|undefined|null|Binding loop|Cannot|Unable)")));
    }

    // Loads the shell and shows its window; `installServices` adds the test's own services to
    // the engine first. Nothing (and a warning saying why) when the window could not be shown.
    QQuickWindow *load(const std::function<void(QQmlApplicationEngine &)> &installServices = {})
    {
        TaveloApplication::prepareEngine(engine, shell);
        ScreenServices *services = ScreenServices::install(engine, fixture.controller, fixture.api, fixture.session);
        fixture.driveTimers(*services);
        services->setPrinters(fixture.printers());
        if (installServices)
            installServices(engine);
        engine.load(QUrl(QStringLiteral("qrc:/Tavelo/Main.qml")));
        if (engine.rootObjects().isEmpty()) {
            qWarning("The shell did not load (Main.qml).");
            return nullptr;
        }
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!window) {
            qWarning("The shell's root object is not a window.");
            return nullptr;
        }
        window->show();
        if (!QTest::qWaitForWindowExposed(window, kExposePatience)) {
            qWarning("The shell's window was not shown.");
            return nullptr;
        }
        return window;
    }

    ScreenFixture<> fixture;
    ShellViewModel shell;
    // Goes first: its bindings read the objects above.
    QQmlApplicationEngine engine;

private:
    // Far above what a loaded machine takes to show the window.
    static constexpr int kExposePatience = 20000;
};
