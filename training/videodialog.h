#pragma once

#include "training/videowriter.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// Asks how to save a run's episodes as a video: the episode range, the size, the frames per second
// and the file. OK stays off while the choice cannot make a video, with the reason shown.
class VideoDialog final : public QDialog
{
    Q_OBJECT

public:
    // Episodes 1 to episodeCount can be chosen; `shown` (from 0) is offered first.
    VideoDialog(int episodeCount, int shown, const QString &folder, QWidget *parent = nullptr);

    VideoSettings settings() const;
    // From 0.
    int firstEpisode() const;
    int lastEpisode() const;

    QSpinBox *firstBox() const { return m_first; }
    QSpinBox *lastBox() const { return m_last; }
    QLineEdit *pathEdit() const { return m_path; }
    QLabel *problemLabel() const { return m_problem; }

private:
    void check();

    QSpinBox *m_first;
    QSpinBox *m_last;
    QSpinBox *m_width;
    QSpinBox *m_height;
    QSpinBox *m_fps;
    QLineEdit *m_path;
    QLabel *m_problem;
    QDialogButtonBox *m_buttons;
};
