#include "application.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTextStream>

extern void qml_register_types_Tavelo();

TaveloApplication::TaveloApplication(QObject *parent) : QObject(parent) {}

TaveloApplication::~TaveloApplication() = default;

bool TaveloApplication::start()
{
    qml_register_types_Tavelo();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_engine->load(QUrl(QStringLiteral("qrc:/Tavelo/Main.qml")));
    if (m_engine->rootObjects().isEmpty()) {
        QTextStream(stderr) << "Tavelo: the main view could not be created.\n";
        return false;
    }
    return true;
}
