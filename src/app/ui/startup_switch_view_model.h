#pragma once

#include "ui/page_view_model.h"

#include <QCoro/QCoroTask>

// The start-with-Windows switch of the profile tab: off and disabled until the first query of
// the start entry has come back, then the entry's state; turning it writes or removes the entry
// and shows the requested value when that worked, otherwise off.
class StartupSwitchViewModel : public PageViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool checked READ checked NOTIFY changed)
    Q_PROPERTY(bool switchEnabled READ switchEnabled NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY appStateChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY appStateChanged)

public:
    explicit StartupSwitchViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool ready() const { return m_ready; }
    [[nodiscard]] bool checked() const { return m_checked; }
    // Ready, and no change under way.
    [[nodiscard]] bool switchEnabled() const { return m_ready && !m_writing; }
    [[nodiscard]] QString title() const { return strings().startWithWindows(); }
    [[nodiscard]] QString subtitle() const { return strings().startWithWindowsHint(); }

    // The user turned the switch.
    Q_INVOKABLE void toggle(bool enabled);

signals:
    void changed();

protected:
    void opened() override;

private:
    QCoro::Task<> _query();
    QCoro::Task<> _write(bool enabled);

    bool m_ready = false;
    bool m_checked = false;
    bool m_writing = false;
};
