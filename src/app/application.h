#pragma once

#include <QObject>

#include <memory>

class AppConfig;
class AppController;
class Clock;
class OfflineStore;
class Paths;
class PictureCacheFactory;
class PrintQueueDrain;
class ProcessRunner;
class QNetworkAccessManager;
class QQmlApplicationEngine;
class SecureStore;
class SessionStore;
class ShellViewModel;
class UpdateEnvironment;
class UpdateLauncher;
class UpdateWorkGuard;
class WaiterApi;

// The shared objects of one run (one of each) and the app shell that shows them.
class TaveloApplication : public QObject
{
    Q_OBJECT
public:
    // Uses the platform's secure store unless another one is given (tests and tools).
    explicit TaveloApplication(std::unique_ptr<SecureStore> store = {}, QObject *parent = nullptr);
    ~TaveloApplication() override;

    // Loads the shell, starts the controller and shows the window once its first frame is
    // ready; false when the view cannot be created.
    [[nodiscard]] bool start();

    [[nodiscard]] AppController &controller() const { return *m_controller; }
    [[nodiscard]] QQmlApplicationEngine &engine() const { return *m_engine; }

    // Registers the QML types of the application and the shell object with an engine. The
    // update services ("updates") stay null, and the update gate idle, until they are installed.
    static void prepareEngine(QQmlApplicationEngine &engine, ShellViewModel &shell);

private:
    std::unique_ptr<AppConfig> m_config;
    std::unique_ptr<SecureStore> m_store;
    std::unique_ptr<SessionStore> m_session;
    std::unique_ptr<WaiterApi> m_api;
    std::unique_ptr<Paths> m_paths;
    std::unique_ptr<OfflineStore> m_offline;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<AppController> m_controller;
    std::unique_ptr<ShellViewModel> m_shell;
    // Prints what waits in the print queue at start-up and on reconnection.
    std::unique_ptr<PrintQueueDrain> m_printDrain;
    // Updates: the release feed's client, the work finished before an installer starts, the
    // installer's start and the end of this program.
    std::unique_ptr<QNetworkAccessManager> m_updateNetwork;
    std::unique_ptr<ProcessRunner> m_processes;
    std::unique_ptr<UpdateWorkGuard> m_workGuard;
    std::unique_ptr<UpdateLauncher> m_launcher;
    std::unique_ptr<UpdateEnvironment> m_updates;
    // Outlives the engine, which uses it.
    std::unique_ptr<PictureCacheFactory> m_pictures;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
