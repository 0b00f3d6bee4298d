#pragma once

#include "printing/job_picture.h"
#include "ui/page_view_model.h"

#include <QCoro/QCoroTask>
#include <QVariantList>

// The picture of one queued job, as it will print: opened from the print queue page by the job's
// id. The drawing runs off the interface thread; a picture that arrives after the page closed,
// or after another job was opened, is dropped. The image is handed to the page in strips of at
// most kStripHeight dots, each small enough for any graphics back end.
class JobPictureViewModel : public PageViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int dotWidth READ dotWidth NOTIFY changed)
    Q_PROPERTY(QVariantList strips READ strips NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)

public:
    static constexpr int kStripHeight = 1024;

    explicit JobPictureViewModel(QObject *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_picture.error; }
    [[nodiscard]] int dotWidth() const { return m_picture.dotWidth; }
    // The picture from the top: image and height of each strip.
    [[nodiscard]] QVariantList strips() const { return m_strips; }
    // Said under a picture that stops before the end of the job.
    [[nodiscard]] QString note() const;
    [[nodiscard]] const JobPicture &picture() const { return m_picture; }

    // Draws the job with this id as the queue holds it now.
    Q_INVOKABLE void show(const QString &jobId);
    // Forgets the picture; one still being drawn is dropped.
    Q_INVOKABLE void hide();

    static constexpr auto kJobGone = "Ce ticket n’est plus dans la file d’impression.";

signals:
    void changed();

private:
    QCoro::Task<> _draw(QString jobId, int request);
    void setPicture(JobPicture picture);

    QString m_title;
    bool m_loading = false;
    JobPicture m_picture;
    QVariantList m_strips;
    int m_request = 0;
};
