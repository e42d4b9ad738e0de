#pragma once

#include <QLabel>
#include <QMap>
#include <QPixmap>

#include <memory>

class QMovie;

namespace kvo::ui {

// The small picture at the end of a wizard row: nothing, a pending animation, success or failure.
class KvoStatusIcon : public QLabel
{
public:
    enum Status { Default = 0, Progress = 1, Succeeded = 2, Error = 3 };

    explicit KvoStatusIcon(QWidget *parent = nullptr);
    ~KvoStatusIcon() override;

    // Progress starts the animation unless it runs already; the others stop it and show their
    // picture (Default shows nothing).
    void setStatus(Status status);
    void setDefault() { setStatus(Default); }
    void setProgress() { setStatus(Progress); }
    void setSucceeded() { setStatus(Succeeded); }
    void setError() { setStatus(Error); }

private:
    std::unique_ptr<QMovie> m_movie;
    QMap<Status, QPixmap> m_pixmaps;
};

} // namespace kvo::ui
