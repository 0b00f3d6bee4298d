#pragma once

#include <QObject>

#include <memory>

class QQmlApplicationEngine;

// Creates the shared objects of the run and loads the app shell.
class TaveloApplication : public QObject
{
    Q_OBJECT
public:
    explicit TaveloApplication(QObject *parent = nullptr);
    ~TaveloApplication() override;

    // Loads the shell and shows the window once it exists; false when the view cannot be created.
    [[nodiscard]] bool start();

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
