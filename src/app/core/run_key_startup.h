#pragma once

#include "core/windows_startup.h"

#include <QString>

// Windows: the value "Tavelo" in the current user's Run key (WindowsRunEntry). Elsewhere every
// operation answers false.
class RunKeyStartup final : public WindowsStartup
{
public:
    // The executable the entry names; empty: the running one.
    explicit RunKeyStartup(QString executablePath = {});

    QCoro::Task<bool> isEnabled() override;
    QCoro::Task<bool> setEnabled(bool enabled) override;

private:
    QString m_executablePath;
};
