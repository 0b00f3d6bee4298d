/*
 * Runs a page's first work once, after QML completes it and services exist.
 */
#include "ui/page_view_model.h"

PageViewModel::PageViewModel(QObject *parent) : ScreenViewModel(parent)
{ }

void PageViewModel::open()
{
    if (m_opened || isClosed() || !services())
        return;
    m_opened = true;
    opened();
}
