/*
 * Declares the shell's view-model, a QML type that QML cannot create itself. Every property
 * notifies through changed except the constant base URL, and updateLabelsLocale reads the same
 * getter as locale.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class AppController;

// What the app shell shows: the page of the current phase, texts, direction and title, and
// the inputs of the update gate that wraps every page.
class ShellViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell is provided by the application")
    Q_PROPERTY(QString pageName READ pageName NOTIFY changed)
    Q_PROPERTY(QString locale READ locale NOTIFY changed)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantMap strings READ strings NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(QString restaurantName READ restaurantName NOTIFY changed)
    Q_PROPERTY(QString baseUrl READ baseUrl CONSTANT)
    Q_PROPERTY(QVariantMap updateSettings READ updateSettings NOTIFY changed)
    Q_PROPERTY(QString updateLabelsLocale READ locale NOTIFY changed)

public:
    ShellViewModel(AppController &controller, QString baseUrl, QObject *parent = nullptr);

    // The QML page of each phase ("LoadingPage", "PairingPage", "LoginPage", "HomePage").
    [[nodiscard]] QString pageName() const;
    [[nodiscard]] QString locale() const;
    [[nodiscard]] bool rightToLeft() const;
    [[nodiscard]] QString title() const;
    // Returns the table cached by refresh; it is not recomputed on each read.
    [[nodiscard]] QVariantMap strings() const { return m_strings; }
    [[nodiscard]] bool busy() const;
    [[nodiscard]] bool online() const;
    [[nodiscard]] QString error() const;
    [[nodiscard]] QString notice() const;
    [[nodiscard]] QString restaurantName() const;
    // Fixed at construction.
    [[nodiscard]] QString baseUrl() const { return m_baseUrl; }
    [[nodiscard]] QVariantMap updateSettings() const;

signals:
    // One signal covers every property except baseUrl, so any state change makes QML re-read them
    // all.
    void changed();

private:
    // Rebuilds the strings cache when needed and emits changed; it is connected to the
    // controller's stateChanged.
    void refresh();

    // The getters dereference this without a check, so the controller must outlive the shell.
    QPointer<AppController> m_controller;
    QString m_baseUrl;
    // The locale that m_strings was built for.
    QString m_stringsLocale;
    QVariantMap m_strings;
};
