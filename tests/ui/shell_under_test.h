#pragma once

// The app shell loaded in a window over the screens' test doubles (scripted backend and
// controller, hand-driven timers, recording printers), as the page tests use it.

#include "../unit/ui/screen_fixture.h"
#include "application.h"
#include "ui/shell_view_model.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

class ShellUnderTest
{
public:
    ShellUnderTest() : shell(fixture.controller, QStringLiteral("https://backend.test")) {}

    // A fault in a binding or a handler of the pages shows as a warning: it fails the test.
    static void failOnQmlWarnings()
    {
        QTest::failOnWarning(QRegularExpression(
            QStringLiteral("qrc:/Tavelo/.*(Error|error|undefined|null|Binding loop|Cannot|Unable)")));
    }

    // Loads the shell and shows its window; nothing when the view could not be created.
    QQuickWindow *load()
    {
        TaveloApplication::prepareEngine(engine, shell);
        ScreenServices *services = ScreenServices::install(engine, fixture.controller, fixture.api, fixture.session);
        fixture.driveTimers(*services);
        services->setPrinters(fixture.printers());
        engine.load(QUrl(QStringLiteral("qrc:/Tavelo/Main.qml")));
        if (engine.rootObjects().isEmpty())
            return nullptr;
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!window)
            return nullptr;
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        return window;
    }

    ScreenFixture<> fixture;
    ShellViewModel shell;
    // Goes first: its bindings read the objects above.
    QQmlApplicationEngine engine;
};
