/*
 * Builds the shared objects of a run and joins them to the QML view. The constructor creates each
 * object after the ones it takes references to, ending with the update machinery. start() then
 * creates the engine, installs the screen and update services and the on-disk picture cache, loads
 * Main.qml and shows its window. The engine is torn down first, while the objects its bindings
 * read still exist.
 */
#include "application.h"

#include "core/app_config.h"
#include "core/clock.h"
#include "core/offline_store.h"
#include "core/paths.h"
#include "core/platform_secure_store.h"
#include "core/process_runner.h"
#include "core/session_store.h"
#include "core/waiter_api.h"
#include "state/app_controller.h"
#include "ui/line_icons.h"
#include "ui/picture_cache.h"
#include "ui/print_queue_drain.h"
#include "ui/screen_services.h"
#include "ui/shell_view_model.h"
#include "ui/terminal_work_guard.h"
#include "ui/update_services.h"
#include "update/update_environment.h"
#include "update/update_launcher.h"
#include "update/update_service.h"

#include <QNetworkAccessManager>

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>

extern void qml_register_types_Tavelo();

// Members are built in their declaration order in application.h, which matches this list. Each one
// receives references to fields above it, so moving a field in the header could hand over a
// reference to an object not yet constructed.
TaveloApplication::TaveloApplication(std::unique_ptr<SecureStore> store, QObject *parent)
    : QObject(parent),
      m_config(std::make_unique<AppConfig>()),
      m_store(store ? std::move(store) : createPlatformSecureStore()),
      m_session(std::make_unique<SessionStore>(*m_store)),
      m_api(std::make_unique<WaiterApi>(*m_config, *m_session)),
      m_paths(std::make_unique<SystemPaths>()),
      m_offline(std::make_unique<OfflineStore>(*m_paths)),
      m_clock(std::make_unique<SystemClock>()),
      m_controller(std::make_unique<AppController>(*m_session, *m_api, *m_offline, *m_clock)),
      m_shell(std::make_unique<ShellViewModel>(*m_controller, m_config->baseUrl())),
      m_printDrain(std::make_unique<PrintQueueDrain>(*m_controller, *m_session, PrintQueuePrinters::system())),
      m_updateNetwork(std::make_unique<QNetworkAccessManager>()),
      m_processes(std::make_unique<SystemProcessRunner>()),
      m_workGuard(std::make_unique<TerminalWorkGuard>(*m_controller, *m_session, PrintQueuePrinters::system(),
                                                      TerminalWorkGuard::Limits{})),
      m_launcher(std::make_unique<UpdateLauncher>(*m_workGuard, *m_processes))
{
    // This is a factory rather than a service, so UpdateEnvironment decides when to make an
    // UpdateService. It captures this, which stays valid because m_updates is destroyed before the
    // fields the lambda reads.
    auto services = [this] {
        UpdateService::Setup setup;
        setup.baseUrl = m_config->baseUrl();
        setup.downloadDir = m_paths->appSupportDir();
        setup.installedVersionText = AppConfig::versionText();
        setup.network = m_updateNetwork.get();
        setup.clock = m_clock.get();
        return std::make_unique<UpdateService>(setup);
    };
    m_updates = std::make_unique<UpdateEnvironment>(services, *m_launcher, *m_clock);
    m_updates->followApplicationState();
}

TaveloApplication::~TaveloApplication()
{
    // The view goes first: its bindings read the objects below.
    m_engine.reset();
}

void TaveloApplication::prepareEngine(QQmlApplicationEngine &engine, ShellViewModel &shell)
{
    // A function-local static is initialised once per process, so the QML types and the style are
    // set up only for the first engine even when tests prepare several.
    static const bool registered = [] {
        qml_register_types_Tavelo();
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(registered);
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The engine takes ownership of the provider and deletes it.
    engine.addImageProvider(QStringLiteral("icon"), new LineIcons::Provider);
    engine.rootContext()->setContextProperty(QStringLiteral("shell"), &shell);
    engine.rootContext()->setContextProperty(QStringLiteral("updates"), static_cast<QObject *>(nullptr));
}

bool TaveloApplication::start()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    prepareEngine(*m_engine, *m_shell);
    // Services are installed before load(), so Main.qml's bindings find them when the scene is
    // created.
    ScreenServices::install(*m_engine, *m_controller, *m_api, *m_session);
    UpdateServices::install(*m_engine, *m_updates);
    // Product pictures stay on disk, so they also show while the backend cannot be reached.
    m_pictures = std::make_unique<PictureCacheFactory>(m_paths->appSupportDir() + QStringLiteral("/pictures"));
    // The factory must be set before load() because the engine creates its network managers from
    // it. The engine does not own it, hence m_pictures.
    m_engine->setNetworkAccessManagerFactory(m_pictures.get());
    m_engine->load(QUrl(QStringLiteral("qrc:/Tavelo/Main.qml")));
    auto *window = m_engine->rootObjects().isEmpty()
        ? nullptr
        : qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    if (!window)
        return false; // the host reports it
    // The window stays transparent until its first frame is drawn, so nobody sees an empty
    // window while the scene renders for the first time.
    window->setOpacity(0.0);
    // SingleShotConnection drops the connection after the first swap, so later frames leave the
    // opacity alone.
    connect(
        window, &QQuickWindow::frameSwapped, window, [window] { window->setOpacity(1.0); }, Qt::SingleShotConnection);
    window->show();
    m_controller->start();
    return true;
}
