// The terminal's host program: starts the application library and owns the window.
#include "application.h"
#include "core/secure_store.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    QGuiApplication qtApp(argc, argv);
    TaveloApplication application;
    if (!application.start())
        return 1;
    return QGuiApplication::exec();
}
