// Installs the file named by its argument through the installer and the system's process
// runner, from inside the event loop as the terminal does. Exit code 0: the installer ended the
// program; 3: the installer came back (unsupported); 4: nothing ended the program in time.
#include "core/process_runner.h"
#include "update/update_installer.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    SystemProcessRunner runner;
    QTimer::singleShot(0, &app, [&runner, file] {
        UpdateInstaller installer(runner);
        if (installer.install(file) == UpdateInstallOutcome::unsupported)
            QCoreApplication::exit(3);
    });
    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(4); });
    return QCoreApplication::exec();
}
