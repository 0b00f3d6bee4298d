/*
 * Builds the shell's chain of objects for a test, each part taking the one before it by reference.
 * It then loads Main.qml into a fresh engine and shows its window, and finally tears everything
 * down in reverse order.
 */
#include "shell_test_base.h"

#include "application.h"
#include "ui/screen_services.h"

#include <QTest>

namespace {

// Far above what a loaded machine takes to show the window.
constexpr int kExposePatience = 20000;

} // namespace

void ShellTestBase::createShell()
{
    m_session = std::make_unique<SessionStore>(m_store);
    m_api = std::make_unique<FakeWaiterApi>(*m_session);
    m_controller = std::make_unique<ExposedController>(*m_session, *m_api, m_offline, m_clock);
    m_shell = std::make_unique<ShellViewModel>(*m_controller, QStringLiteral("https://backend.test"));
}

void ShellTestBase::loadShell(const std::function<void(QQmlApplicationEngine &)> &installServices)
{
    // Cleared first, so a failed QVERIFY below, which returns at once, leaves no window from an
    // earlier load.
    m_window = nullptr;
    m_engine = std::make_unique<QQmlApplicationEngine>();
    TaveloApplication::prepareEngine(*m_engine, *m_shell);
    ScreenServices::install(*m_engine, *m_controller, *m_api, *m_session);
    if (installServices)
        installServices(*m_engine);
    m_engine->load(QUrl(QStringLiteral("qrc:/Tavelo/Main.qml")));
    QVERIFY(!m_engine->rootObjects().isEmpty());
    auto *window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, kExposePatience));
    m_window = window;
}

void ShellTestBase::destroyShell()
{
    m_window = nullptr;
    // The engine goes first because it was handed the shell, controller, api and session, which
    // must outlive it.
    m_engine.reset();
    m_shell.reset();
    m_controller.reset();
    m_api.reset();
    m_session.reset();
}
