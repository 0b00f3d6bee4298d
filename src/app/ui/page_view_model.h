#pragma once

#include "ui/screen_view_model.h"

#include <QQmlParserStatus>

// A screen's view-model whose page runs its first work (loading) once, when the page is
// complete and the services are known: the printing and settings pages.
class PageViewModel : public ScreenViewModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS

public:
    explicit PageViewModel(QObject *parent = nullptr);

    // Runs the page's first work once; QML calls it when the page is complete.
    Q_INVOKABLE void open();
    [[nodiscard]] bool isOpened() const { return m_opened; }

    void classBegin() override { }
    void componentComplete() override { open(); }

protected:
    // The page's first work, once services are set.
    virtual void opened() { }

private:
    bool m_opened = false;
};
