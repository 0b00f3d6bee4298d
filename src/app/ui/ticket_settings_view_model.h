#pragma once

#include "ui/page_view_model.h"

#include <QCoro/QCoroTask>
#include <QString>

// The ticket numbering page: whether order references are made by the backend ("server") or
// by this terminal ("local"). The setting is shared by every terminal of the restaurant, so it
// changes through the backend; the page shows the mode of the application state.
class TicketSettingsViewModel : public PageViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool errorVisible READ errorVisible NOTIFY changed)

public:
    explicit TicketSettingsViewModel(QObject *parent = nullptr);

    [[nodiscard]] QString mode() const;
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool errorVisible() const { return !m_error.isEmpty(); }

    // Asks the backend for this mode unless it is the current one or a change is under way.
    Q_INVOKABLE void choose(const QString &mode);

signals:
    void changed();

private:
    QCoro::Task<> _change(QString mode);

    bool m_saving = false;
    QString m_error;
};
