#pragma once

#include "core/clock.h"
#include "core/memory_secure_store.h"
#include "core/offline_store.h"
#include "core/paths.h"
#include "core/session_store.h"
#include "exposed_controller.h"
#include "fake_waiter_api.h"
#include "ui/shell_view_model.h"

#include <QObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The base of tests that load the whole shell (Main.qml) offscreen, as the program does, over
// an in-memory secure store, a temporary documents folder and a scripted backend.
class ShellTestBase : public QObject
{
protected:
    // The session, the backend, the controller and the shell's view-model (call from init()).
    void createShell();
    // Loads Main.qml and shows its window; `installServices` adds the test's own services to
    // the engine first. Fails the test (m_window stays null) when the shell does not load.
    void loadShell(const std::function<void(QQmlApplicationEngine &)> &installServices = {});
    // Everything createShell() and loadShell() made, in reverse order (call from cleanup()).
    void destroyShell();

    MemorySecureStore m_store;
    QTemporaryDir m_documents;
    FixedPaths m_paths{m_documents.path(), m_documents.path()};
    OfflineStore m_offline{m_paths};
    SystemClock m_clock;
    std::unique_ptr<SessionStore> m_session;
    std::unique_ptr<FakeWaiterApi> m_api;
    std::unique_ptr<ExposedController> m_controller;
    std::unique_ptr<ShellViewModel> m_shell;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};
